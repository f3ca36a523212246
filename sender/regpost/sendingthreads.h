#pragma once
// Sends sales on a few threads of their own. Each thread has a client of its
// own (its key objects, xmlsec context and kept-alive HTTPS connection are
// never shared): while one waits for the service, another signs.

#include "attempt.h"
#include "config.h"
#include "timing.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace regpost {

class SendingThreads {
public:
    // Re-sends (never a first sending) with the settings of regpost.ini.
    SendingThreads(const EetSettings &settings, int timeoutMs, int threads, Timing &timing);
    // Stops and waits for the sales under way; their outcomes are dropped.
    ~SendingThreads();
    SendingThreads(const SendingThreads &) = delete;
    SendingThreads &operator=(const SendingThreads &) = delete;

    void add(PendingSale sale);

    // Waits for `enough` outcomes, or at most `patience` once one is ready,
    // and returns all that are ready; empty once nothing is outstanding.
    std::vector<Outcome> takeOutcomes(std::size_t enough, std::chrono::milliseconds patience);

    // Added and not yet taken back as an outcome.
    std::size_t outstanding() const;

    // Sales not started yet are not sent; the ones under way are finished.
    void stop();

private:
    void work(regclient::EetClient client);

    Timing &timing_;
    mutable std::mutex mutex_;
    std::condition_variable saleAdded_;
    std::condition_variable outcomeReady_;
    std::deque<PendingSale> waiting_;
    std::size_t underWay_ = 0;
    std::vector<Outcome> ready_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace regpost
