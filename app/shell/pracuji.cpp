/*
 * Shows a small frameless window whose bar moves back and forth on a one-second timer, and wraps
 * it as a Busy for callers that know just that interface. The timer starts when the window is
 * shown and stops when it is hidden, and its ticks need a running event loop. busyWindow returns a
 * factory, and each call of it creates a new window that lives as long as its PracujiBusy or its
 * parent, whichever goes first.
 */
#include "pracuji.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

int Tpracuji::step = 0;

Tpracuji::Tpracuji(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(225, 67);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pracujiPanel"));
    panel->setStyleSheet(QStringLiteral("#pracujiPanel { border: 1px solid #1f6794; background: #f4f7f4; }"));
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("Strpení - pracuji"), panel);
    caption->setStyleSheet(QStringLiteral("background: #1f6794; color: white; font-weight: bold; padding: 1px 4px;"));
    layout->addWidget(caption);
    Label1 = new QLabel(panel);
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    suiProgressBar1 = new QProgressBar(panel);
    suiProgressBar1->setRange(0, 100);
    suiProgressBar1->setValue(0);
    suiProgressBar1->setTextVisible(false);
    suiProgressBar1->setFixedHeight(12);
    layout->addWidget(suiProgressBar1);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tpracuji::Timer1Timer);
    if (parent)
        move(parent->geometry().center() - rect().center());
}

// Turns at the ends: from 0 the step becomes 10 and the bar goes 10, 20 and so on to 100, where
// the step becomes -10 and the next value is 90. The tests are for equality and QProgressBar
// ignores values outside its range, so the step must divide 100 or the bar sticks before the end.
void Tpracuji::Timer1Timer()
{
    if (suiProgressBar1->value() == 100)
        step = -10;
    if (suiProgressBar1->value() == 0)
        step = 10;
    suiProgressBar1->setValue(suiProgressBar1->value() + step);
}

void Tpracuji::showEvent(QShowEvent *e)
{
    // Centred again on showing, as the parent may have moved since construction. The parent's
    // geometry is used as screen coordinates, which fits a parent that is itself a top-level
    // window.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    Timer1->start();
    QDialog::showEvent(e);
}

void Tpracuji::hideEvent(QHideEvent *e)
{
    // A hidden window must not go on changing the shared step.
    Timer1->stop();
    QDialog::hideEvent(e);
}

namespace shell {

namespace {

class PracujiBusy : public Busy {
public:
    explicit PracujiBusy(QWidget *parent) : window_(new Tpracuji(parent)) {}
    // The parent may have deleted the window first; the QPointer is then null and the delete does
    // nothing.
    ~PracujiBusy() override { delete window_; }
    // A copy would be a second owner deleting the same window.
    PracujiBusy(const PracujiBusy &) = delete;
    PracujiBusy &operator=(const PracujiBusy &) = delete;
    void setText(const QString &text) override
    {
        if (window_)
            window_->Label1->setText(text);
    }
    void show() override
    {
        if (window_)
            window_->show();
    }
    void close() override
    {
        if (window_)
            window_->close();
    }

private:
    // Gone already when its parent went first.
    QPointer<Tpracuji> window_;
};

}  // namespace

BusyFactory busyWindow(QWidget *parent)
{
    // The raw parent pointer is captured, so the factory must not be called after the parent is
    // gone.
    return [parent]() -> std::unique_ptr<Busy> { return std::make_unique<PracujiBusy>(parent); };
}

}  // namespace shell
