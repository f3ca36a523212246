/*
 * Converts Qt values to the database layer's parameter types and reads result cells back, with
 * text crossing as UTF-8 in both directions. The two statement helpers prepare table names and the
 * head of a CREATE TABLE.
 */
#include "sqlvalues.h"

namespace sqlvalues {

namespace {

QString fromView(std::string_view v)
{
    // The size is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

}  // namespace

db::Param text(const QString &s)
{
    return db::text(s.toStdString());
}

db::Param number(double v)
{
    return db::number(v);
}

db::Param date(const QDate &d)
{
    return db::DateTime{d.year(), d.month(), d.day(), 0, 0, 0, true};
}

db::Param timestamp(const QDate &d, const QTime &t)
{
    // The closing flag tells a timestamp (false) from a date alone (true); milliseconds are
    // dropped.
    return db::DateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), false};
}

db::Param timestamp(const QDateTime &t)
{
    return timestamp(t.date(), t.time());
}

std::string tableName(const QString &name)
{
    return db::quoteIdentifier(name.toStdString());
}

std::string createWorkingTable(const std::string &quotedTable, bool ifNotExists)
{
    // quotedTable goes into the SQL as it stands, so it must come from tableName. The closing
    // blank lets the caller append its select directly.
    return std::string("CREATE TABLE ") + (ifNotExists ? "IF NOT EXISTS " : "") + quotedTable +
           " (pracradek INT NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY) ";
}

QString text(const db::ResultSet &r, std::string_view column)
{
    return fromView(r.view(column));
}

QString text(const db::ResultSet &r, std::size_t row, std::size_t column)
{
    return fromView(r.view(row, column));
}

QDate date(const db::ResultSet &r, std::string_view column)
{
    const auto d = r.toDateTime(column);
    return d ? QDate(d->year, d->month, d->day) : QDate();
}

QDateTime dateTime(const db::ResultSet &r, std::string_view column)
{
    const auto d = r.toDateTime(column);
    return d ? QDateTime(QDate(d->year, d->month, d->day), QTime(d->hour, d->minute, d->second)) : QDateTime();
}

}  // namespace sqlvalues
