// Qt values as bound parameters of the database layer and result cells as Qt
// values again: the one place where the cash register crosses between them.
#pragma once

#include "db/db.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstddef>
#include <string>
#include <string_view>

namespace sqlvalues {

// As parameters.
db::Param text(const QString &s);
db::Param number(double v);
db::Param date(const QDate &d);
db::Param timestamp(const QDate &d, const QTime &t);
db::Param timestamp(const QDateTime &t);

// A table name from the configuration, checked and back-quoted for the SQL
// text (see db::quoteIdentifier). Throws db::Error.
std::string tableName(const QString &name);

// The head of the statement that creates a working table from a selection
// of pokladna: "CREATE TABLE `w` (...) ", the selection to follow. The table
// gets a key of its own that select * and inserts without a column list do
// not see, so it keeps the columns of pokladna in their order while a
// Galera cluster, which refuses deletes on a table without a primary key,
// can replicate its rows.
std::string createWorkingTable(const std::string &quotedTable, bool ifNotExists = false);

// From results: the current row and a column named, or a row and a column.
// NULL reads as an empty text, and as an invalid date or time.
QString text(const db::ResultSet &r, std::string_view column);
QString text(const db::ResultSet &r, std::size_t row, std::size_t column);
QDate date(const db::ResultSet &r, std::string_view column);
QDateTime dateTime(const db::ResultSet &r, std::string_view column);

}  // namespace sqlvalues
