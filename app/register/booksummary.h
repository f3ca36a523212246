// Counts and sums of the cash book that the database keeps itself: triggers
// on pokladna add every line written to its row of pokl_souhrn (centre,
// movement, month of entry, series, payment kind) and take every line
// removed or changed away from it, whichever program of the suite writes.
// The line counts of the lists and the balances are then read from a few
// hundred rows, as fast on a book of millions of lines as on a small one.
#pragma once

#include "db/db.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace registry {

// Where the counts and totals of the whole book are read: the lines
// themselves, or the summary.
enum class BookSource { Lines, Summary };

// Makes the summary ready where it is missing or incomplete (its triggers,
// then its rows filled from pokladna in one transaction) and says whether it
// can be relied on. False when the server refuses the triggers (the user may
// not create them): the lists and balances then read pokladna itself.
bool ensureBookSummary(db::Connection &connection);

// Fills the summary from pokladna again, in one transaction; for a book
// written past the triggers (a bulk load, a truncate).
void refillBookSummary(db::Connection &connection);

// Lines of a side list by month of entry, in list order: month yyyymm of
// datum, 0 for the lines without an entry time (they come first).
struct MonthCount {
    int month = 0;
    std::int64_t lines = 0;
};
std::vector<MonthCount> listMonths(db::Connection &connection, char pohyb, const QString &centre);

// The first entry time of a month as the list's order compares it: day 00,
// so that a date written without its day still falls in its month.
std::string monthStart(int month);

}  // namespace registry
