#include "balance.h"

#include "appcommon/sqlvalues.h"

namespace registry {

namespace {

const QString kAllCentres = QStringLiteral("00");

// Gives 0 when the query returns no row.
double sumOf(db::Connection &connection, const std::string &sql, std::span<const db::Param> params)
{
    db::ResultSet r = connection.query(sql, params);
    return r.next() ? r.toDouble(0, 0) : 0.0;
}

std::string paymentCondition(Payment payment)
{
    return payment == Payment::Cash ? "where platba = \"HOTOVĚ\"" : "where platba <> \"HOTOVĚ\"";
}

}  // namespace

double balanceTotal(db::Connection &connection, const QString &centre, Payment payment, BookSource source)
{
    if (source == BookSource::Summary) {
        std::string sql = std::string("select sum(if(pohyb = \"P\", kc, kc*-1)) as cell from pokl_souhrn\r\n") +
                          (payment == Payment::Cash ? "where platba = \"H\"" : "where platba = \"K\"") +
                          " and rada2 = 0";
        std::vector<db::Param> params;
        if (centre != kAllCentres) {
            sql += " and stredisko = ?";
            params.push_back(sqlvalues::text(centre));
        }
        return sumOf(connection, sql, params);
    }
    std::string sql = "select sum(if(pohyb = \"P\", kc, kc*-1)) as cell from pokladna\r\n" + paymentCondition(payment);
    std::vector<db::Param> params;
    if (centre == kAllCentres) {
        sql += "\r\nand rada2 = 0";
    } else {
        sql += "\r\nand rada2 = 0 and stredisko = ?";
        params.push_back(sqlvalues::text(centre));
    }
    return sumOf(connection, sql, params);
}

double periodTotal(db::Connection &connection, const QString &centre, Payment payment, const QDateTime &from,
                   const QDateTime &to)
{
    std::string sql = "select sum(if(pohyb = \"P\", kc, kc*-1)) as cell from pokladna\r\n" + paymentCondition(payment) +
                      "\r\nand datum >= ?\r\nand datum <= ?";
    // The order must match the SQL: from, to, then the centre added below. Both ends of the period
    // are included.
    std::vector<db::Param> params{sqlvalues::timestamp(from), sqlvalues::timestamp(to)};
    if (centre == kAllCentres) {
        sql += "\r\nand rada2 = 0";
    } else {
        sql += "\r\nand rada2 = 0 and stredisko = ?";
        params.push_back(sqlvalues::text(centre));
    }
    return sumOf(connection, sql, params);
}

double voucherStartBalance(db::Connection &connection, const QString &centre, BookSource source)
{
    const db::Param params[] = {sqlvalues::text(centre)};
    if (source == BookSource::Summary)
        return sumOf(connection, "select sum(if(pohyb = \"P\", kc, kc * -1)) from pokl_souhrn where stredisko = ?",
                     params);
    return sumOf(connection,
                 "select sum(if(pohyb = \"P\", kc, kc * -1)) as celkemkasa from pokladna where stredisko = ?", params);
}

}  // namespace registry
