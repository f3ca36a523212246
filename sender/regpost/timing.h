#pragma once
// Opt-in split of a run's time (REGPOST_TIMING set and not "0"): printed on
// standard error at the end, for the benchmark.

#include <chrono>
#include <ostream>

namespace regpost {

struct Timing {
    using Clock = std::chrono::steady_clock;

    bool enabled = false;
    Clock::duration database{};  // statements, connects included
    Clock::duration eet{};       // the client: signing and the exchange
    long sales = 0;              // Odeslat calls

    static Timing fromEnvironment();
    void report(std::ostream &out) const;

    // Adds the time of its scope to one of the totals.
    class Scope {
    public:
        explicit Scope(Clock::duration &total) : total_(total), start_(Clock::now()) {}
        ~Scope() { total_ += Clock::now() - start_; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Clock::duration &total_;
        Clock::time_point start_;
    };
};

}  // namespace regpost
