/*
 * Shows a small always-on-top dialog whose bar sweeps to and fro while a long step runs, and
 * adapts it to the Busy interface. busyWindow() hands out a factory, and each call of it makes an
 * adapter that owns one dialog. Showing the dialog starts its timer and hiding it stops the timer,
 * so the bar moves only while it is visible and events are being processed.
 */
#include "busywindow.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

int BusyWindow::step = 0;

BusyWindow::BusyWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(225, 67);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("busyPanel"));
    panel->setStyleSheet(QStringLiteral("#busyPanel { border: 1px solid #1f6794; background: #f4f7f4; }"));
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("Strpení - pracuji"), panel);
    caption->setStyleSheet(QStringLiteral("background: #1f6794; color: white; font-weight: bold; padding: 1px 4px;"));
    layout->addWidget(caption);
    messageLabel = new QLabel(panel);
    messageLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(messageLabel);
    progressBar = new QProgressBar(panel);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(12);
    layout->addWidget(progressBar);
    stepTimer = new QTimer(this);
    stepTimer->setInterval(1000);
    connect(stepTimer, &QTimer::timeout, this, &BusyWindow::nextStep);
    if (parent)
        move(parent->geometry().center() - rect().center());
}

// Turns round at the ends before moving: 0, 10, ... 100, then 90 and back, one step a second. The
// tests are for equality, so the step has to divide 100. With 30 the bar would reach 90 and stay
// there, as QProgressBar ignores a value outside its range.
void BusyWindow::nextStep()
{
    if (progressBar->value() == 100)
        step = -10;
    if (progressBar->value() == 0)
        step = 10;
    progressBar->setValue(progressBar->value() + step);
}

void BusyWindow::showEvent(QShowEvent *e)
{
    // Centred again here because the parent may have moved or changed size since construction. For
    // 225 by 67 the offset taken off is (112, 33).
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    stepTimer->start();
    QDialog::showEvent(e);
}

void BusyWindow::hideEvent(QHideEvent *e)
{
    stepTimer->stop();
    QDialog::hideEvent(e);
}

namespace shell {

namespace {

class WindowBusy : public Busy {
public:
    explicit WindowBusy(QWidget *parent) : window_(new BusyWindow(parent)) {}
    // The adapter owns the dialog although the dialog also has a Qt parent. If the parent
    // destroyed it first, the QPointer is null and the delete does nothing.
    ~WindowBusy() override { delete window_; }
    WindowBusy(const WindowBusy &) = delete;
    WindowBusy &operator=(const WindowBusy &) = delete;
    void setText(const QString &text) override
    {
        if (window_)
            window_->messageLabel->setText(text);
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
    QPointer<BusyWindow> window_;
};

}  // namespace

BusyFactory busyWindow(QWidget *parent)
{
    // Only the pointer is captured and the dialog is made at each call, so a parent given here
    // must still exist whenever the factory is called.
    return [parent]() -> std::unique_ptr<Busy> { return std::make_unique<WindowBusy>(parent); };
}

}  // namespace shell
