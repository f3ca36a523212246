// The busy window "Strpení - pracuji" as the logic sees it: shown for the
// scope of a long step (the EET sender), closed on every way out.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <functional>
#include <memory>

namespace shell {

class Busy {
public:
    virtual ~Busy() = default;
    virtual void setText(const QString &text) = 0;
    virtual void show() = 0;
    virtual void close() = 0;
};

// Makes the busy window of a program; empty where nothing is shown.
using BusyFactory = std::function<std::unique_ptr<Busy>()>;

// Shows a busy window from the factory for the life of the scope. The window
// is painted before the step starts and gone when the scope is left, a
// thrown error included; the user's input waits meanwhile.
class BusyScope {
public:
    explicit BusyScope(const BusyFactory &make, const QString &text = {}) : busy_(make ? make() : nullptr)
    {
        if (busy_) {
            if (!text.isEmpty())
                busy_->setText(text);
            busy_->show();
        }
        letPaint();
    }
    ~BusyScope()
    {
        if (busy_)
            busy_->close();
        busy_.reset();
        letPaint();
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    static void letPaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    std::unique_ptr<Busy> busy_;
};

}  // namespace shell
