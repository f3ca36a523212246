// The small calculator behind "Kalkulačka": + - * / and brackets.
#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QLabel;

namespace entry {

std::optional<double> evaluate(const QString &expression);

class Calculator : public QDialog {
    Q_OBJECT
public:
    explicit Calculator(QWidget *parent = nullptr);

private:
    void compute();
    QLineEdit *input_;
    QLabel *result_;
};

}  // namespace entry
