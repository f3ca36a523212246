/*
 * Passes sales from the caller to worker threads and their outcomes back. A sale moves from
 * waiting_ to underWay_ to ready_ under one mutex, so outstanding() counts it once wherever it is.
 * Once stopping_ is set it stays set, and sales added later are ignored.
 */
#include "sendingthreads.h"

#include <utility>

namespace regpost {

SendingThreads::SendingThreads(const EetSettings &settings, int timeoutMs, int threads, Timing &timing)
    : timing_(timing)
{
    try {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back(&SendingThreads::work, this, makeClient(settings, timeoutMs));
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a std::thread
        // still joinable ends the process, so the threads already started are joined here.
        stop();
        for (std::thread &t : threads_)
            t.join();
        throw;
    }
}

SendingThreads::~SendingThreads()
{
    stop();
    for (std::thread &t : threads_)
        t.join();
}

void SendingThreads::add(PendingSale sale)
{
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        waiting_.push_back(std::move(sale));
    }
    saleAdded_.notify_one();
}

std::vector<Outcome> SendingThreads::takeOutcomes(std::size_t enough, std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    const auto allIn = [this] { return waiting_.empty() && underWay_ == 0; };
    outcomeReady_.wait(lock, [&] { return !ready_.empty() || allIn(); });
    // With 16 and 50 ms, three ready outcomes are held up to 50 ms for more, but returned at once
    // when no other sale waits or is under way.
    outcomeReady_.wait_for(lock, patience, [&] { return ready_.size() >= enough || allIn() || stopping_; });
    return std::exchange(ready_, {});
}

std::size_t SendingThreads::outstanding() const
{
    const std::lock_guard lock(mutex_);
    return waiting_.size() + underWay_ + ready_.size();
}

void SendingThreads::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    saleAdded_.notify_all();
    outcomeReady_.notify_all();
}

void SendingThreads::work(regclient::EetClient client)
{
    Timing own;
    for (;;) {
        PendingSale sale;
        {
            std::unique_lock lock(mutex_);
            saleAdded_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                break;
            sale = std::move(waiting_.front());
            waiting_.pop_front();
            // Counted before the lock is released; otherwise takeOutcomes() could find nothing
            // waiting or under way and return empty while this sale is being sent.
            ++underWay_;
        }
        Outcome o;
        try {
            o = attemptSale(client, sale, false, own);
        } catch (...) {
            // Out of memory, say: the run ends, the row stays claimed.
            o.id = sale.id;
            o.failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            --underWay_;
            ready_.push_back(std::move(o));
        }
        outcomeReady_.notify_one();
    }
    // Sends are timed into the thread's own totals without a lock; only this merge touches the
    // shared ones.
    const std::lock_guard lock(mutex_);
    timing_.eet += own.eet;
    timing_.sales += own.sales;
}

}  // namespace regpost
