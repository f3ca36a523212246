/*
 * Widgets whose behaviour hangs on a few state fields. The side panel shows or hides one widget
 * tree through setOpen, which clicks on the bar, the delayed leave check and outside callers
 * share. The calculator sends clicked and typed keys through key(), which edits the display text
 * and has apply() fold it into the accumulator; fresh_ tells whether the next digit starts a new
 * number. The validator repairs text instead of refusing it.
 */
#include "widgets.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

SidePanel::SidePanel(const QString &caption, int openWidth, Qt::Edge edge, QWidget *parent)
    : QWidget(parent), openWidth_(openWidth), edge_(edge)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("sideHeader"));
    header_->setStyleSheet(
        QStringLiteral("#sideHeader { background: #1f6794; } QLabel { color: white; font-weight: bold; }"));
    auto *hl = new QHBoxLayout(header_);
    hl->setContentsMargins(6, 2, 2, 2);
    hl->addWidget(new QLabel(caption, header_), 1);
    pin_ = new QToolButton(header_);
    pin_->setCheckable(true);
    pin_->setChecked(true);
    pin_->setAutoRaise(true);
    pin_->setText(QStringLiteral("◈"));
    pin_->setToolTip(QStringLiteral("Připnout panel"));
    pin_->setStyleSheet(QStringLiteral("color: white;"));
    connect(pin_, &QToolButton::toggled, this, [this](bool on) { pinned_ = on; });
    hl->addWidget(pin_);
    layout->addWidget(header_);
    content_ = new QWidget(this);
    layout->addWidget(content_, 1);
    setFixedWidth(openWidth_);
}

// A call that changes nothing returns before the signals, so opened and folded report real
// changes. The state is stored first, so their handlers already read the new isOpen().
void SidePanel::setOpen(bool open)
{
    if (open == open_)
        return;
    open_ = open;
    header_->setVisible(open);
    content_->setVisible(open);
    setFixedWidth(open ? openWidth_ : 10);
    setCursor(open ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
    if (open)
        emit opened();
    else
        emit folded();
}

void SidePanel::setPinned(bool pinned)
{
    pin_->setChecked(pinned);
    pinned_ = pinned;
}

void SidePanel::setPinVisible(bool visible)
{
    pin_->setVisible(visible);
}

void SidePanel::setBarColor(const QColor &color)
{
    barColor_ = color;
    update();
}

void SidePanel::mousePressEvent(QMouseEvent *e)
{
    if (!open_)
        setOpen(true);
    QWidget::mousePressEvent(e);
}

void SidePanel::leaveEvent(QEvent *e)
{
    if (open_ && !pinned_) {
        // Menus and dialogs opened from the panel take the mouse for a while.
        QTimer::singleShot(400, this, [this] {
            // Everything is tested again when the timer fires, because within 400 ms the user may
            // have pinned the panel, folded it or come back. If a popup or modal dialog is still
            // open then, the panel stays open until the mouse leaves it once more.
            if (open_ && !pinned_ && !underMouse() && !QApplication::activePopupWidget() &&
                !QApplication::activeModalWidget())
                setOpen(false);
        });
    }
    QWidget::leaveEvent(e);
}

void SidePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The folded bar takes the blue of the header: #1f6794 is 31, 103, 148.
    p.fillRect(rect(), open_ ? barColor_ : QColor(31, 103, 148));
}

Calculator::Calculator(QWidget *parent) : QWidget(parent)
{
    // Typed keys come to the calculator, not to a button that has the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    display_ = new QLineEdit(QStringLiteral("0.00"), this);
    display_->setReadOnly(true);
    display_->setAlignment(Qt::AlignRight);
    display_->setObjectName(QStringLiteral("calcDisplay"));
    layout->addWidget(display_);
    tape_ = new QListWidget(this);
    tape_->setMaximumHeight(90);
    layout->addWidget(tape_);
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    const char *const keys[] = {"MC", "MR", "M+", "M-", "7", "8", "9", "/", "4", "5", "6",
                                "*",  "1",  "2",  "3",  "-", "0", ".", "=", "+", "C"};
    int i = 0;
    for (const char *k : keys) {
        auto *b = new QPushButton(QString::fromLatin1(k), this);
        b->setFixedHeight(24);
        b->setMinimumWidth(10);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, k] { key(QString::fromLatin1(k)); });
        // Four keys fill a row: "7" has index 4 and lands in row 1, column 0. The last key, "C" at
        // index 20, spans row 5.
        if (i == 20)
            grid->addWidget(b, 5, 0, 1, 4);
        else
            grid->addWidget(b, i / 4, i % 4);
        ++i;
    }
    layout->addLayout(grid);
    layout->addStretch();
}

// Works strictly left to right with the operator pressed before the number: 2 + 3 * 4 = gives 5,
// then 20. With no operator pending the number replaces the accumulator, and dividing by zero
// yields 0 instead of infinity.
void Calculator::apply()
{
    const double value = display_->text().toDouble();
    if (pending_ == QLatin1String("+"))
        accumulator_ += value;
    else if (pending_ == QLatin1String("-"))
        accumulator_ -= value;
    else if (pending_ == QLatin1String("*"))
        accumulator_ *= value;
    else if (pending_ == QLatin1String("/"))
        accumulator_ = value != 0 ? accumulator_ / value : 0;
    else
        accumulator_ = value;
}

// k must not be empty, since its first character is read at once. The accumulator keeps full
// precision while the display rounds: 10 / 3 * 3 = shows 3.33 on the way and ends at 10.00, but
// after 10 / 3 = the next operator starts from the displayed 3.33.
void Calculator::key(const QString &k)
{
    const auto show = [this](double v) { display_->setText(QString::number(v, 'f', 2)); };
    if (k.at(0).isDigit() || k == QLatin1String(".")) {
        QString t = fresh_ ? QString() : display_->text();
        if (k == QLatin1String(".") && t.contains(QLatin1Char('.')))
            return;
        display_->setText(t + k);
        fresh_ = false;
    } else if (k == QLatin1String("C")) {
        accumulator_ = 0;
        pending_.clear();
        show(0);
        fresh_ = true;
        tape_->clear();
    } else if (k == QLatin1String("MC")) {
        memory_ = 0;
    } else if (k == QLatin1String("MR")) {
        show(memory_);
        fresh_ = true;
    } else if (k == QLatin1String("M+") || k == QLatin1String("M-")) {
        memory_ += (k == QLatin1String("M+") ? 1 : -1) * display_->text().toDouble();
        fresh_ = true;
    } else {
        // The tape pairs a number with the operator before it, so this runs before the display is
        // overwritten and k replaces pending_. For 2 + 3 = it lists 2.00, then 3.00 +, then =
        // 5.00.
        tape_->addItem(QString::number(display_->text().toDouble(), 'f', 2) + QLatin1Char(' ') +
                       (pending_.isEmpty() ? QStringLiteral(" ") : pending_));
        apply();
        show(accumulator_);
        if (k == QLatin1String("=")) {
            tape_->addItem(QStringLiteral("= ") + display_->text());
            pending_.clear();
        } else {
            pending_ = k;
        }
        fresh_ = true;
        tape_->scrollToBottom();
    }
}

void Calculator::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || t == QLatin1String("=")) {
        key(QStringLiteral("="));
    } else if (event->key() == Qt::Key_Delete) {
        key(QStringLiteral("C"));
    } else if (event->key() == Qt::Key_Backspace) {
        // Backspace edits a number being typed, not a result. Removing the last digit shows 0.00
        // and sets fresh_, so the next digit replaces the zeros: "5", Backspace, "7" gives 7.
        if (!fresh_) {
            QString typed = display_->text();
            typed.chop(1);
            display_->setText(typed.isEmpty() ? QStringLiteral("0.00") : typed);
            fresh_ = typed.isEmpty();
        }
    } else if (t.size() == 1 && (t.at(0).isDigit() || QStringLiteral("+-*/").contains(t))) {
        key(t);
    } else if (t == QLatin1String(".") || t == QLatin1String(",")) {
        key(QStringLiteral("."));
    } else {
        // Esc and the rest belong to the window around.
        QWidget::keyPressEvent(event);
        // Skips accept() below: the base class ignores the event, and it must stay ignored to
        // reach the parent.
        return;
    }
    event->accept();
}

CalculatorDialog::CalculatorDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kalkulačka"));
    auto *layout = new QVBoxLayout(this);
    calculator_ = new Calculator(this);
    calculator_->setMinimumWidth(220);
    layout->addWidget(calculator_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Qt's own text is English; the program speaks Czech.
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zavřít"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    calculator_->setFocus();
}

// Rewrites the text in place and reports it as acceptable, so a paste with line breaks is kept
// rather than rejected.
QValidator::State SingleLineValidator::validate(QString &input, int &pos) const
{
    QString out;
    out.reserve(input.size());
    int newPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        const bool lineBreak =
            c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
        if (!lineBreak) {
            out += c;
            continue;
        }
        // CR LF is one break.
        if (c == QLatin1Char('\r') && i + 1 < input.size() && input.at(i + 1) == QLatin1Char('\n')) {
            // Two characters become one, so a cursor beyond the LF steps back: in a, CR, LF, b
            // position 4 becomes 3. A cursor between CR and LF stays at 2, right after the blank.
            if (i + 1 < pos)
                --newPos;
            ++i;
        }
        out += QLatin1Char(' ');
    }
    input = out;
    pos = newPos;
    return Acceptable;
}

}  // namespace shell
