// Small controls of the windows: the folding side panel, the calculator (a
// page of the main window, a dialog of the entry window) and the rule of the
// one-line settings fields.
#pragma once

#include <QDialog>
#include <QValidator>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace shell {

// A side panel with a caption that folds to a 10 px bar. Folded, a click on
// the bar opens it; open and not pinned, it folds again when the mouse leaves.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    SidePanel(const QString &caption, int openWidth, Qt::Edge edge, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    void setPinned(bool pinned);
    bool isPinned() const { return pinned_; }
    void setPinVisible(bool visible);
    void setBarColor(const QColor &color);

signals:
    void opened();  // Pop
    void folded();  // Push

protected:
    void mousePressEvent(class QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    int openWidth_;
    Qt::Edge edge_;
    bool open_ = true;
    bool pinned_ = true;
    QWidget *header_;
    QWidget *content_;
    QToolButton *pin_;
    QColor barColor_{232, 232, 232};
};

// A desktop calculator with two decimals, a paper tape and memory keys. Its
// keys can be clicked or typed (Enter is "=", Delete "C").
class Calculator : public QWidget {
    Q_OBJECT
public:
    explicit Calculator(QWidget *parent = nullptr);
    QLineEdit *display() const { return display_; }
    QListWidget *tape() const { return tape_; }
    // One key by its caption: "0"-"9", ".", "+", "-", "*", "/", "=", "C",
    // "MC", "MR", "M+", "M-".
    void key(const QString &k);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void apply();
    QLineEdit *display_;
    QListWidget *tape_;
    double accumulator_ = 0, memory_ = 0;
    QString pending_;
    bool fresh_ = true;
};

// "Kalkulačka": the calculator in a dialog of its own; nothing is taken
// over from it.
class CalculatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalculatorDialog(QWidget *parent = nullptr);
    Calculator *calculator() const { return calculator_; }

private:
    Calculator *calculator_;
};

// One-line text fields: a line break typed or pasted becomes a blank, so the
// text stays one line of the settings file.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

}  // namespace shell
