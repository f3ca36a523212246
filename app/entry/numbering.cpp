#include "numbering.h"

#include "appcommon/sqlvalues.h"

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

std::string numberingLockName(const QString &centre)
{
    return "pokladna.cislovani." + centre.toStdString();
}

NumberingLock::NumberingLock(db::Connection &connection, const QString &centre, int waitSeconds)
    : connection_(connection), name_(numberingLockName(centre))
{
    auto r = connection_.query("select get_lock(?, ?) as l", {db::text(name_), db::integer(waitSeconds)});
    held_ = r.next() && !r.isNull("l") && r.toInt("l") == 1;
}

NumberingLock::~NumberingLock()
{
    if (!held_)
        return;
    try {
        connection_.query("select release_lock(?)", {db::text(name_)});
    } catch (const db::Error &) {
        // A lost connection releases the lock by itself.
    }
}

}  // namespace entry
