#include "resend.h"

#include "claims.h"
#include "sendingthreads.h"

#include <algorithm>
#include <chrono>
#include <span>

namespace regpost {

namespace {

constexpr int kResendTimeoutMs = 5000;

// Two cores: sales signed on both while others wait for the service. More
// would only queue for the processor and hold more rows claimed.
constexpr int kThreads = 4;

// Rows claimed in one transaction. A run that is killed leaves at most about
// two batches claimed and unsent; they are pending again a minute later.
constexpr std::size_t kBatch = 48;

// Outcomes written by one statement: each statement costs the server more
// than a row does. A run killed meanwhile loses none of them: their rows
// are pending again a minute later.
constexpr std::size_t kOutcomesAtOnce = 16;
constexpr std::chrono::milliseconds kOutcomePatience{50};

}  // namespace

int resendSales(db::Connection &c, const EetSettings &settings, const std::vector<PendingSale> &sales, Timing &timing)
{
    SendingThreads senders(settings, kResendTimeoutMs, kThreads, timing);
    const std::span<const PendingSale> all(sales);
    std::size_t next = 0;
    int accepted = 0;
    std::exception_ptr failure;
    for (;;) {
        // The next batch is claimed while the threads still have work.
        while (!failure && next < all.size() && senders.outstanding() < kBatch) {
            const auto batch = all.subspan(next, std::min(kBatch, all.size() - next));
            next += batch.size();
            for (PendingSale &s : claimSales(c, batch, now().local, false, timing))
                senders.add(std::move(s));
        }
        if (senders.outstanding() == 0)
            break;
        // Whatever finished while the last batch was written goes in the next.
        const std::vector<Outcome> done = senders.takeOutcomes(kOutcomesAtOnce, kOutcomePatience);
        for (const Outcome &o : done) {
            if (o.accepted)
                ++accepted;
            if (o.failure && !failure) {
                failure = o.failure;
                senders.stop();
            }
        }
        try {
            recordOutcomes(c, done, timing);
        } catch (const db::Error &) {
            // The client's failure is the one to report.
            if (!failure)
                throw;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return accepted;
}

}  // namespace regpost
