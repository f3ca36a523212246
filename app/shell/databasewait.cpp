#include "databasewait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <mysql.h>

#include <memory>

namespace shell {

namespace {

// Most statements end within this; they cost no trip through the event loop.
constexpr std::chrono::milliseconds kQuickCall{30};

int waitingCalls = 0;

}  // namespace

DatabaseWait::DatabaseWait(BusyFactory busy, std::chrono::milliseconds busyAfter)
    : busy_(std::move(busy)), busyAfter_(busyAfter), worker_([this] { work(); })
{
}

DatabaseWait::~DatabaseWait()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

bool DatabaseWait::waiting()
{
    return waitingCalls > 0;
}

void DatabaseWait::work()
{
    mysql_thread_init();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || job_; });
        if (quit_ && !job_)
            break;
        const std::function<void()> *job = job_;
        lock.unlock();
        (*job)();  // the connection turns errors into exceptions caught inside the call
        lock.lock();
        job_ = nullptr;
        running_ = false;
        if (wake_)
            wake_();
        changed_.notify_all();
    }
    lock.unlock();
    mysql_thread_end();
}

void DatabaseWait::run(const std::function<void()> &call)
{
    const QCoreApplication *app = QCoreApplication::instance();
    std::unique_lock lock(mutex_);
    // Another call of this connection is in the worker (this one comes from
    // a handler its event loop ran): one call at a time, so after it.
    if (running_ || !app || QThread::currentThread() != app->thread()) {
        changed_.wait(lock, [this] { return !running_; });
        lock.unlock();
        call();
        return;
    }
    job_ = &call;
    running_ = true;
    changed_.notify_all();
    if (changed_.wait_for(lock, kQuickCall, [this] { return !running_; }))
        return;

    QEventLoop loop;
    wake_ = [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); };
    lock.unlock();
    {
        ++waitingCalls;
        std::unique_ptr<BusyScope> busy;
        QTimer showBusy;
        showBusy.setSingleShot(true);
        QObject::connect(&showBusy, &QTimer::timeout, [&] { busy = std::make_unique<BusyScope>(busy_); });
        showBusy.start(busyAfter_);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        --waitingCalls;
    }
    // The loop also ends when the program ends; the call is waited for all
    // the same, and the loop must not be woken once it is gone.
    lock.lock();
    changed_.wait(lock, [this] { return !running_; });
    wake_ = nullptr;
}

}  // namespace shell
