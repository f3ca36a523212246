// The statements behind the lists of the main window, the type lists and
// the working table a stored line is opened in. Every value that comes from
// the user, the configuration or the database is a bound parameter.
#pragma once

#include "booksummary.h"
#include "db/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <string>
#include <vector>

namespace registry {

struct Statement {
    std::string sql;
    std::vector<db::Param> params;
};

inline const QString kAllCentres = QStringLiteral("00");

// The range of the period bar.
struct Period {
    QDate from, to;
    QTime timeFrom = QTime(7, 0, 0), timeTo = QTime(17, 0, 0);
    bool isEmpty() const { return to < from; }
};

// By entry time (datum, with the times) or by voucher date (zedne, dates only).
enum class PeriodColumn { EntryTime = 0, VoucherDate = 1 };

// Receipt ('P') or expenditure ('V') list of the left panel. allCentresAtStart
// selects the longer column list the lists open with for "00" at start.
Statement sideListStatement(char pohyb, const QString &centre, bool allCentresAtStart = false);

// A side list read a page at a time, in the order of its index
// (ix_pokladna_seznam for a centre, ix_pokladna_seznam_vse for "00"), so
// that opening it costs the same for a hundred lines and for millions. Lines
// of one entry time and voucher keep the order of their id.
struct SideListPages {
    char pohyb = 'P';
    QString centre;
    bool allCentresAtStart = false;
    // With the summary the line counts come from pokl_souhrn by month, and
    // a page is read from a month, not counted from an end of the list.
    BookSource source = BookSource::Lines;

    // Every line at once, as sideListStatement.
    Statement whole() const { return sideListStatement(pohyb, centre, allCentresAtStart); }
    // One column, count: the lines of the list.
    Statement count() const;
    // The lines first .. first + size - 1 in list order, counted from the
    // nearer end so that the newest lines cost no more than the oldest.
    Statement page(std::int64_t first, std::int64_t size, std::int64_t total) const;
    // The lines skip + 1 .. skip + size counted from the start of a month
    // (yyyymm; 0: from the start of the list, the lines without an entry time).
    Statement monthPage(int month, std::int64_t skip, std::int64_t size) const;
    // The size lines that end skip lines before the start of a month
    // (0: before the end of the list), in list order.
    Statement pageBeforeMonth(int month, std::int64_t skip, std::int64_t size) const;
    // The entry time, voucher and month (as monthPage counts it) of a line
    // when the list shows it.
    Statement lineKey(qint64 id) const;
    // One column, count: the lines before that line (its row); with a month,
    // only those from the start of that month.
    Statement linesBefore(const db::ResultSet &key, qint64 id, std::optional<int> fromMonth = std::nullopt) const;
};

// The selection as the main window opens it.
Statement selectionAtStart(const QString &centre, const Period &period);
// The selection rebuilt by a period button; typeFilter empty = every type.
Statement selectionForPeriod(const QString &centre, const Period &period, PeriodColumn column,
                             const QString &typeFilter);
// The lines of one voucher.
Statement selectionOfVoucher(const QString &pokdoklad);

// Type entries "zkratka popis;pokladna;zaklad;dph;zaok;sazba;koddp;eet" of
// the receipt ('P') or expenditure ('V') types of the centre, by description
// or in the order the database returns them (as after the types are edited).
enum class TypeOrder { ByDescription, AsStored };
QStringList typeEntries(db::Connection &connection, char typ, const QString &centre,
                        TypeOrder order = TypeOrder::ByDescription);

// Empties the working table for a voucher shown from the lists (drops it and
// creates it with the structure of pokladna).
void createEmptyWorkingTable(db::Connection &connection, const QString &workingTable);
// Puts the stored line id alone into the working table.
void copyLineToWorkingTable(db::Connection &connection, const QString &workingTable, qint64 id);

}  // namespace registry
