/*
 * Reads the switch for the timing line from the environment and prints the totals that other code
 * has added up.
 */
#include "timing.h"

#include <sys/resource.h>

#include <cstdlib>
#include <string_view>

namespace regpost {

Timing Timing::fromEnvironment()
{
    Timing t;
    const char *v = std::getenv("REGPOST_TIMING");
    t.enabled = v && *v && std::string_view(v) != "0";
    return t;
}

void Timing::report(std::ostream &out) const
{
    if (!enabled)
        return;
    using Ms = std::chrono::duration<double, std::milli>;
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // User and system time are summed, seconds and microseconds apart: 1 s and 400000 µs give 1000
    // + 400 = 1400 ms.
    const double cpuMs = (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
                          static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0);
    // eet_ms adds up the time of every sending thread; cpu_ms is the process's.
    out << "regpost timing: database_ms=" << Ms(database).count() << " eet_ms=" << Ms(eet).count() << " sales=" << sales
        << " cpu_ms=" << cpuMs << "\n";
}

}  // namespace regpost
