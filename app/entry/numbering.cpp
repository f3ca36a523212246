#include "numbering.h"

#include "appcommon/sqlvalues.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <thread>

namespace entry {

namespace {

int nextOf(db::ResultSet r)
{
    // No line yet (NULL) or an unreadable maximum both start at 1.
    if (!r.next() || r.isNull(0, 0))
        return 1;
    return static_cast<int>(r.toInt(0, 0)) + 1;
}

}  // namespace

int nextCidok(db::Connection &connection, const QString &centre)
{
    return nextOf(connection.query("select max(cidok) as mcidok from pokladna where cidok < 99999 and stredisko = ?",
                                   {sqlvalues::text(centre)}));
}

int nextCidokrok(db::Connection &connection, const QString &centre, int year)
{
    // A range on zedne rather than year(zedne), so that the index on
    // (stredisko, zedne) serves it; the two select the same lines.
    return nextOf(connection.query(
        "select max(cidokrok) as mcidok from pokladna where cidok < 99999 and "
        "stredisko = ? and zedne >= ? and zedne <= ?",
        {sqlvalues::text(centre), db::DateTime{year, 1, 1, 0, 0, 0, true}, db::DateTime{year, 12, 31, 0, 0, 0, true}}));
}

QString pokdoklad(int year, const QString &identifier, const QString &centre, int cidokrok)
{
    const QString number = (QStringLiteral("00000") + QString::number(cidokrok)).right(3);
    if (cidokrok < 1000)
        return QString::number(year) + identifier + (QStringLiteral("0") + centre).right(2) + number;
    return QString::number(year + 1000) + identifier +
           (QStringLiteral("0") + QString::number(centre.toInt())).right(2) + number;
}

VoucherNumber nextVoucherNumber(db::Connection &connection, const QString &centre, const QString &identifier,
                                const QDate &voucherDate)
{
    VoucherNumber n;
    n.cidok = nextCidok(connection, centre);
    n.cidokrok = nextCidokrok(connection, centre, voucherDate.year());
    n.pokdoklad = pokdoklad(voucherDate.year(), identifier, centre, n.cidokrok);
    return n;
}

void pauseBeforeRetry(int attempt)
{
    // The next try waits for the row behind the winner anyway; a few
    // milliseconds only keep the losers from arriving together.
    const int most = std::min(attempt, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(0, most + 1)));
}

namespace {

// The session's causality setting when the server is a node of a Galera
// cluster, nothing otherwise.
std::optional<std::int64_t> clusterSyncWait(db::Connection &connection)
{
    try {
        auto r = connection.query("select @@wsrep_on as c, @@session.wsrep_sync_wait as w");
        if (r.next() && !r.isNull("c") && r.toInt("c") == 1)
            return r.toInt("w");
        return std::nullopt;
    } catch (const db::Error &e) {
        if (e.code() == 1193)  // a server without Galera support
            return std::nullopt;
        throw;
    }
}

}  // namespace

NumberingLock::NumberingLock(db::Connection &connection, const QString &centre, int waitSeconds)
    : connection_(connection)
{
    const std::optional<std::int64_t> syncWait = clusterSyncWait(connection);
    // Each statement sees what the others committed before it: the maxima
    // after the row is ours, the sale the EET sender stored meanwhile.
    connection.execute("set transaction isolation level read committed");
    transaction_.emplace(connection);
    // On a cluster the row's change first waits until the node has applied
    // what the cluster committed before it (a writer of another node may
    // hold the row), then goes out at once as a fragment of its own, so that
    // every node holds the row for us until the end: another node's writer
    // waits for it instead of failing at its commit.
    if (syncWait)
        connection.execute("set session wsrep_sync_wait = 15, wsrep_trx_fragment_unit = 'statements', "
                           "wsrep_trx_fragment_size = 1");
    const auto restore = [&] {
        if (syncWait)
            connection.execute("set session wsrep_sync_wait = ?, wsrep_trx_fragment_size = 0",
                               {db::integer(*syncWait)});
    };
    try {
        connection.execute("set statement innodb_lock_wait_timeout = " + std::to_string(std::max(waitSeconds, 1)) +
                               " for insert into pokl_cislovani (stredisko, zmeny) values (?, 1) "
                               "on duplicate key update zmeny = zmeny + 1",
                           {sqlvalues::text(centre)});
        restore();
    } catch (const db::Error &e) {
        restore();
        if (e.code() != 1205)  // lock wait timeout: another writer holds it
            throw;
        transaction_.reset();
    }
}

NumberingLock::~NumberingLock() = default;

void NumberingLock::ensureOpen() const
{
    if (!transaction_)
        throw db::Error("The numbering of the centre is not held");
    if (!connection_.inTransaction())
        throw db::Error("The transaction was rolled back by a conflicting change of another workstation",
                        db::Error::kConflict);
}

void NumberingLock::commit()
{
    ensureOpen();
    transaction_->commit();
}

void NumberingLock::keepWhatIsDone() noexcept
{
    try {
        commit();
    } catch (const db::Error &) {
        // Rolled back instead: nothing of it reached pokladna either way.
    }
}

}  // namespace entry
