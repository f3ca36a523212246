#include "timing.h"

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
    out << "regpost timing: database_ms=" << Ms(database).count() << " eet_ms=" << Ms(eet).count() << " sales=" << sales
        << "\n";
}

}  // namespace regpost
