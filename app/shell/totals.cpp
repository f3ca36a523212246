#include "totals.h"

#include "register/balance.h"

#include <cmath>

namespace shell {

namespace {

template <class Compute>
std::optional<double> total(Compute compute)
{
    try {
        const double v = compute();
        // NaN and infinity become an empty result, which stays distinct from a real zero.
        if (!std::isfinite(v))
            return std::nullopt;
        return v;
    } catch (const db::Error &) {
        // Stands before the general handler, so a database failure reaches the caller and ends the
        // whole reading.
        throw;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

}  // namespace

Totals readTotals(db::Connection &c, const QString &centre, const registry::Period &period, registry::BookSource source)
{
    using registry::Payment;
    const QDateTime from(period.from, period.timeFrom), to(period.to, period.timeTo);
    Totals t;
    t.cash = total([&] { return registry::balanceTotal(c, centre, Payment::Cash, source); });
    t.card = total([&] { return registry::balanceTotal(c, centre, Payment::Card, source); });
    t.periodCash = total([&] { return registry::periodTotal(c, centre, Payment::Cash, from, to); });
    t.periodCard = total([&] { return registry::periodTotal(c, centre, Payment::Card, from, to); });
    return t;
}

}  // namespace shell
