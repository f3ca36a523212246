#include "liststatements.h"

#include "appcommon/sqlvalues.h"
#include "booksummary.h"

#include <algorithm>
#include <cmath>

namespace registry {

namespace {

using sqlvalues::text;

// Ends in "where", so a condition has to follow at once.
const char *const kSelectionStart =
    "select id,cidok,pokdoklad, text, identifik, predko, pohyb, typ, kc, datum, zedne, castka, poradovec, dic from "
    "pokladna where";
const char *const kSelectionPeriod =
    "select id,cidok, pokdoklad, text, identifik, predko,pohyb, typ, kc, datum, zedne, castka, poradovec, dic from "
    "pokladna where";

// Has to come last: it closes the statement with its order by, and its parameter follows those
// already bound. It opens with "and" for a single centre, so a condition must already stand after
// "where".
void addCentreLine(Statement &s, const QString &centre)
{
    if (centre != kAllCentres) {
        s.sql += "\r\nand stredisko = ? order by pokdoklad, cislo";
        s.params.push_back(text(centre));
    } else {
        s.sql += "\r\norder by pokdoklad, cislo";
    }
}

}  // namespace

// The longer column list is used only for "00" with allCentresAtStart set; for a single centre the
// flag changes nothing. Lines equal in datum and pokdoklad come in no fixed order here, unlike in
// page().
Statement sideListStatement(char pohyb, const QString &centre, bool allCentresAtStart)
{
    Statement s;
    const std::string mv(1, pohyb);
    if (centre != kAllCentres) {
        s.sql = "select pokdoklad, kc, datum, typ, cidok,id,datumzauct from pokladna where pohyb = \"" + mv +
                "\"\r\nand stredisko = ? order by datum, pokdoklad";
        s.params.push_back(text(centre));
    } else if (allCentresAtStart) {
        s.sql =
            "select pokdoklad, kc, datum, typ, cidok,id,predko, identifik,datumzauct from pokladna where pohyb = \"" +
            mv + "\" order by datum, pokdoklad";
    } else {
        s.sql = "select pokdoklad, kc, datum, typ, cidok,id,datumzauct from pokladna where pohyb = \"" + mv +
                "\" order by datum, pokdoklad";
    }
    return s;
}

namespace {

// The lines of a side list; the centre goes last as a parameter.
void addListCondition(Statement &s, char pohyb, const QString &centre)
{
    // Leaves the text open for further "and" conditions, which lineKey() and linesBefore() append.
    s.sql += " where pohyb = \"" + std::string(1, pohyb) + "\"";
    if (centre != kAllCentres) {
        s.sql += " and stredisko = ?";
        s.params.push_back(text(centre));
    }
}

}  // namespace

Statement SideListPages::count() const
{
    Statement s;
    s.sql = "select count(*) from pokladna";
    addListCondition(s, pohyb, centre);
    return s;
}

namespace {

std::string pageColumns(const SideListPages &pages)
{
    return pages.allCentresAtStart && pages.centre == kAllCentres
               ? "p.pokdoklad, p.kc, p.datum, p.typ, p.cidok, p.id, p.predko, p.identifik, p.datumzauct"
               : "p.pokdoklad, p.kc, p.datum, p.typ, p.cidok, p.id, p.datumzauct";
}

// Ids read in index order from a bound on the entry time (none: from an end
// of the list), forwards or backwards, then the page whole in list order.
Statement pageFromBound(const SideListPages &pages, const char *bound, int month, bool backwards, std::int64_t skip,
                        std::int64_t size)
{
    Statement s;
    s.sql = "select " + pageColumns(pages) + " from (select id from pokladna";
    addListCondition(s, pages.pohyb, pages.centre);
    if (month != 0) {
        s.sql += bound;
        s.params.push_back(db::text(monthStart(month)));
    }
    s.sql += backwards ? " order by datum desc, pokdoklad desc, id desc" : " order by datum, pokdoklad, id";
    s.sql += " limit ?, ?) k join pokladna p on p.id = k.id order by p.datum, p.pokdoklad, p.id";
    s.params.push_back(db::integer(skip));
    s.params.push_back(db::integer(size));
    return s;
}

}  // namespace

Statement SideListPages::monthPage(int month, std::int64_t skip, std::int64_t size) const
{
    // The index range starts at the month, so the lines skipped are at most
    // that month's and the page may run on into the next ones.
    return pageFromBound(*this, " and datum >= ?", month, false, skip, size);
}

Statement SideListPages::pageBeforeMonth(int month, std::int64_t skip, std::int64_t size) const
{
    // Backwards from the month, so that the lines skipped are at most those
    // of the month before it. The lines without an entry time come first in
    // the list and so before every month.
    return pageFromBound(*this, " and (datum is null or datum < ?)", month, true, skip, size);
}

Statement SideListPages::page(std::int64_t first, std::int64_t size, std::int64_t total) const
{
    // The ids come from the index alone (it ends in id), so the lines
    // skipped cost an index entry each and only the page is read whole.
    const bool fromEnd = first > total - first - size;
    const std::int64_t skip = fromEnd ? std::max<std::int64_t>(0, total - first - size) : first;
    const std::int64_t take = fromEnd ? std::min(size, total - first) : size;
    Statement s;
    s.sql = "select " + pageColumns(*this) + " from (select id from pokladna";
    addListCondition(s, pohyb, centre);
    s.sql += fromEnd ? " order by datum desc, pokdoklad desc, id desc" : " order by datum, pokdoklad, id";
    s.sql += " limit ?, ?) k join pokladna p on p.id = k.id order by p.datum, p.pokdoklad, p.id";
    s.params.push_back(db::integer(skip));
    s.params.push_back(db::integer(std::max<std::int64_t>(0, take)));
    return s;
}

Statement SideListPages::lineKey(qint64 id) const
{
    Statement s;
    s.sql = "select datum, pokdoklad, ifnull(extract(year_month from datum), 0) as mesic from pokladna";
    addListCondition(s, pohyb, centre);
    s.sql += " and id = ?";
    s.params.push_back(db::integer(id));
    return s;
}

Statement SideListPages::linesBefore(const db::ResultSet &key, qint64 id, std::optional<int> fromMonth) const
{
    Statement s = count();
    if (fromMonth && *fromMonth != 0) {
        s.sql += " and datum >= ?";
        s.params.push_back(db::text(monthStart(*fromMonth)));
    }
    const std::size_t datum = key.column("datum"), pokdoklad = key.column("pokdoklad");
    const db::Param voucher = db::text(key.view(0, pokdoklad));
    // NULL entry times come first, as the index keeps them.
    if (key.isNull(0, datum)) {
        s.sql += " and datum is null and (pokdoklad < ? or (pokdoklad = ? and id < ?))";
    } else {
        const auto stamp = key.toDateTime(0, datum);
        const db::Param time = stamp ? db::Param{*stamp} : db::text(key.view(0, datum));
        s.sql += " and (datum is null or datum < ? or (datum = ? and (pokdoklad < ? or (pokdoklad = ? and id < ?))))";
        s.params.push_back(time);
        s.params.push_back(time);
    }
    s.params.push_back(voucher);
    s.params.push_back(voucher);
    s.params.push_back(db::integer(id));
    return s;
}

Statement selectionAtStart(const QString &centre, const Period &period)
{
    Statement s;
    s.sql = std::string(kSelectionStart) + "\r\ndatum >= ?\r\n and datum <= ?";
    s.params = {sqlvalues::timestamp(period.from, period.timeFrom), sqlvalues::timestamp(period.to, period.timeTo)};
    addCentreLine(s, centre);
    return s;
}

// Both bounds are inclusive. By voucher date the times of the period are ignored; by entry time
// they are part of the bounds.
Statement selectionForPeriod(const QString &centre, const Period &period, PeriodColumn column,
                             const QString &typeFilter)
{
    Statement s;
    const std::string col = column == PeriodColumn::VoucherDate ? "zedne" : "datum";
    s.sql = std::string(kSelectionPeriod) + "\r\n" + col + " >= ?\r\n and " + col + " <= ?";
    if (column == PeriodColumn::VoucherDate)
        s.params = {sqlvalues::date(period.from), sqlvalues::date(period.to)};
    else
        s.params = {sqlvalues::timestamp(period.from, period.timeFrom), sqlvalues::timestamp(period.to, period.timeTo)};
    // Must precede the centre line, after whose order by no condition can follow.
    if (!typeFilter.isEmpty()) {
        s.sql += "\r\nand typ = ?";
        s.params.push_back(text(typeFilter));
    }
    addCentreLine(s, centre);
    return s;
}

// Has no centre condition, so lines of the voucher are found whatever centre they carry.
Statement selectionOfVoucher(const QString &pokdoklad)
{
    Statement s;
    s.sql = std::string(kSelectionStart) + "\r\npokdoklad = ?\r\norder by cislo";
    s.params.push_back(text(pokdoklad));
    return s;
}

QStringList typeEntries(db::Connection &connection, char typ, const QString &centre, TypeOrder order)
{
    std::string sql = "select * from pokl_typd where typ = \"" + std::string(1, typ) + "\"";
    std::vector<db::Param> params;
    if (centre != kAllCentres) {
        sql += " and stredisko = ?";
        params.push_back(text(centre));
    }
    // With AsStored no order is requested, so the sequence is whatever the server returns.
    if (order == TypeOrder::ByDescription)
        sql += " order by popis collate cp1250_general_ci";
    db::ResultSet r = connection.query(sql, params);
    QStringList entries;
    while (r.next()) {
        const auto f = [&](const char *name) { return text(r, name); };
        entries << f("zkratka") + QLatin1Char(' ') + f("popis") + QLatin1Char(';') + f("pokladna") + QLatin1Char(';') +
                       f("zaklad") + QLatin1Char(';') + f("dph") + QLatin1Char(';') + f("zaok") + QLatin1Char(';') +
                       f("sazba") + QLatin1Char(';') + f("koddp") + QLatin1Char(';') + f("eet");
    }
    return entries;
}

void createEmptyWorkingTable(db::Connection &connection, const QString &workingTable)
{
    const std::string table = sqlvalues::tableName(workingTable);
    connection.execute("drop table if exists " + table);
    // The select lends its columns to the new table; the truncate after it removes any rows it may
    // have copied.
    connection.execute(sqlvalues::createWorkingTable(table, true) + "select * from pokladna\r\nwhere pohyb = \"Y\"");
    connection.execute("truncate table " + table);
}

// The table must exist already with the columns of pokladna in the same order, because the insert
// names none. An id that is not found leaves it empty.
void copyLineToWorkingTable(db::Connection &connection, const QString &workingTable, qint64 id)
{
    const std::string table = sqlvalues::tableName(workingTable);
    connection.executeScript("truncate table " + table + ";\r\ninsert into " + table +
                                 " select * from pokladna where id = ?;",
                             {db::integer(id)});
}

}  // namespace registry
