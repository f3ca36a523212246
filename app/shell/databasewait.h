// Keeps the windows painted while the database connection waits for the
// server. Each call of the connection runs on a thread of this waiter's own
// while the window thread turns a local event loop without user input; the
// busy window comes up when a call takes longer than a moment. The user's
// clicks and keys wait until the call is over.
#pragma once

#include "busy.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace shell {

class DatabaseWait {
public:
    explicit DatabaseWait(BusyFactory busy, std::chrono::milliseconds busyAfter = std::chrono::milliseconds(400));
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait &) = delete;
    DatabaseWait &operator=(const DatabaseWait &) = delete;

    // Runs the call to its end (a db::Waiter). A call made while another
    // waits (by a timer, say) waits for that one and runs on this thread.
    void run(const std::function<void()> &call);

    // A call is waiting: the window thread is in the local event loop.
    static bool waiting();

private:
    void work();

    BusyFactory busy_;
    std::chrono::milliseconds busyAfter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()> *job_ = nullptr;
    bool running_ = false;  // the worker has a call
    bool quit_ = false;
    std::function<void()> wake_;  // ends the local event loop of the waiting call
    std::thread worker_;
};

}  // namespace shell
