#include "claims.h"

#include "db/transaction.h"

#include <string>

namespace regpost {

namespace {

// A cluster's certification conflict or a deadlock rolls the whole batch
// back; the rows another run took meanwhile no longer match on the next try.
constexpr int kTries = 5;

}  // namespace

const std::string_view kUnfinished = "odeslání nebylo dokončeno, výsledek není znám";

std::vector<PendingSale> claimSales(db::Connection &c, std::span<const PendingSale> sales, const db::DateTime &at,
                                    bool first, Timing &timing)
{
    const std::string sql = std::string("update eet set dat_odesl = ?, chyba = ?") +
                            (first ? "" : ", prvni_zaslani = 'N'") +
                            " where id = ? and isnull(fik) and dat_odesl <=> ?";
    Timing::Scope t(timing.database);
    for (int attempt = 1;; ++attempt) {
        std::vector<PendingSale> taken;
        try {
            db::Transaction tx(c);
            for (const PendingSale &s : sales) {
                const std::uint64_t n = c.execute(sql, {db::Param{at}, db::text(kUnfinished), db::integer(s.id),
                                                        s.lastAttempt ? db::Param{*s.lastAttempt} : db::null()});
                if (n == 1)
                    taken.push_back(s);
            }
            tx.commit();
            return taken;
        } catch (const db::Error &e) {
            if (!e.isConflict())
                throw;
            // Still contended: leave the batch to the other run. Rows nobody
            // took stay pending for the next one.
            if (attempt == kTries)
                return {};
        }
    }
}

void recordOutcomes(db::Connection &c, std::span<const Outcome> outcomes, Timing &timing)
{
    if (outcomes.empty())
        return;
    Timing::Scope t(timing.database);
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction tx(c);
            for (const Outcome &o : outcomes)
                if (!o.update.empty())
                    o.update.run(c, o.id);
            tx.commit();
            return;
        } catch (const db::Error &e) {
            // The rows are this run's since their claim; a conflict can only
            // be a passing one, and the updates may simply be made again.
            if (!e.isConflict() || attempt == kTries)
                throw;
        }
    }
}

}  // namespace regpost
