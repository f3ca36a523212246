#include "claims.h"

#include "db/transaction.h"

#include <map>
#include <string>

namespace regpost {

namespace {

// A cluster's certification conflict or a deadlock rolls the whole batch
// back; the rows another run took meanwhile no longer match on the next try.
constexpr int kTries = 5;

// Rows written by one statement: a few hundred kilobytes of messages.
constexpr std::size_t kRowsPerStatement = 50;

std::string markers(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += i ? ", ?" : "?";
    return s;
}

// Runs the work in a transaction of its own, again after a conflict, up to
// kTries times; returns false when the conflicts did not end.
template <typename Work>
bool inTransaction(db::Connection &c, Work work)
{
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        try {
            db::Transaction tx(c);
            work();
            tx.commit();
            return true;
        } catch (const db::Error &e) {
            if (!e.isConflict())
                throw;
        }
    }
    return false;
}

// One statement for rows whose updates set the same columns: the values
// come as a derived table joined to eet by id.
void updateRows(db::Connection &c, std::span<const Outcome *const> rows)
{
    const std::vector<const char *> &columns = rows.front()->update.columns();
    std::string values;
    std::vector<db::Param> params;
    for (const Outcome *o : rows) {
        values += values.empty() ? "select ? as id" : " union all select ?";
        params.push_back(db::integer(o->id));
        const bool named = o == rows.front();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            values += named ? std::string(", ? as ") + columns[i] : std::string(", ?");
            params.push_back(o->update.values()[i]);
        }
    }
    std::string sql = "update eet join (" + values + ") as v on eet.id = v.id set ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += std::string(i ? ", " : "") + "eet." + columns[i] + " = v." + columns[i];
    c.execute(sql, params);
}

}  // namespace

const std::string_view kUnfinished = "odeslání nebylo dokončeno, výsledek není znám";

std::vector<PendingSale> claimSales(db::Connection &c, std::span<const PendingSale> sales, const db::DateTime &at,
                                    bool first, Timing &timing)
{
    if (sales.empty())
        return {};
    Timing::Scope t(timing.database);
    std::vector<PendingSale> taken;
    const bool settled = inTransaction(c, [&] {
        taken.clear();
        std::vector<db::Param> ids;
        for (const PendingSale &s : sales)
            ids.push_back(db::integer(s.id));
        // Locked until the commit: a run on this server that reads them
        // meanwhile waits and then finds them changed; one on another node
        // of a cluster makes one of the two commits fail.
        db::ResultSet now = c.query(
            "select id, dat_odesl from eet where isnull(fik) and id in (" + markers(ids.size()) + ") for update", ids);
        std::map<std::int64_t, std::optional<db::DateTime>> current;
        while (now.next())
            current[now.toInt("id")] =
                now.isNull("dat_odesl") ? std::nullopt : std::optional(*now.toDateTime("dat_odesl"));
        std::vector<db::Param> p{db::Param{at}, db::text(kUnfinished)};
        for (const PendingSale &s : sales) {
            const auto row = current.find(s.id);
            if (row != current.end() && row->second == s.lastAttempt) {
                taken.push_back(s);
                p.push_back(db::integer(s.id));
            }
        }
        if (taken.empty())
            return;
        c.execute(std::string("update eet set dat_odesl = ?, chyba = ?") + (first ? "" : ", prvni_zaslani = 'N'") +
                      " where id in (" + markers(taken.size()) + ")",
                  p);
    });
    // Still contended: the batch is left to the other run. Rows nobody took
    // stay pending for the next one.
    return settled ? taken : std::vector<PendingSale>{};
}

void recordOutcomes(db::Connection &c, std::span<const Outcome> outcomes, Timing &timing)
{
    // Accepted, failed, refused: each kind sets columns of its own.
    std::map<std::string, std::vector<const Outcome *>> kinds;
    for (const Outcome &o : outcomes) {
        std::string key;
        for (const char *column : o.update.columns())
            key = key + column + ",";
        if (!key.empty())
            kinds[key].push_back(&o);
    }
    if (kinds.empty())
        return;
    Timing::Scope t(timing.database);
    std::vector<std::span<const Outcome *const>> statements;
    for (const auto &[columns, rows] : kinds) {
        const std::span<const Outcome *const> all(rows);
        for (std::size_t i = 0; i < all.size(); i += kRowsPerStatement)
            statements.push_back(all.subspan(i, std::min(kRowsPerStatement, all.size() - i)));
    }
    // The rows are this run's since their claim; a conflict can only be a
    // passing one, and the updates may simply be made again.
    bool done = false;
    if (statements.size() == 1) {
        // One statement is all or none by itself: one round trip, no more.
        for (int attempt = 1; attempt <= kTries && !done; ++attempt) {
            try {
                updateRows(c, statements.front());
                done = true;
            } catch (const db::Error &e) {
                if (!e.isConflict())
                    throw;
            }
        }
    } else {
        done = inTransaction(c, [&] {
            for (const auto &rows : statements)
                updateRows(c, rows);
        });
    }
    if (!done)
        throw db::Error("výsledky odeslání nelze zapsat: souběh s jiným zápisem se neustále opakuje",
                        db::Error::kConflict);
}

}  // namespace regpost
