// Small controls of the main window: the folding side panel, the
// calculator page and the rule of the one-line settings fields.
#pragma once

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

// A desktop calculator with two decimals, a paper tape and memory keys.
class Calculator : public QWidget {
    Q_OBJECT
public:
    explicit Calculator(QWidget *parent = nullptr);
    QLineEdit *display() const { return display_; }

private:
    void key(const QString &k);
    void apply();
    QLineEdit *display_;
    QListWidget *tape_;
    double accumulator_ = 0, memory_ = 0;
    QString pending_;
    bool fresh_ = true;
};

// One-line text fields: a line break typed or pasted becomes a blank, so the
// text stays one line of the settings file.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

}  // namespace shell
