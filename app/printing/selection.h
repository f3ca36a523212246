// The rows of the main window's selection as the list and the cash book
// print them, and the period they were selected by.
#pragma once

#include "db/db.h"
#include "register/liststatements.h"

#include <QString>

#include <optional>
#include <vector>

namespace registry {
class CashBookModel;
}

namespace printing {

struct SelectionRow {
    QString pokdoklad;
    std::optional<db::DateTime> datum;  // entry date and time
    std::optional<db::DateTime> zedne;  // document date
    QString text, poradovec, pohyb, predko;
    double kc = 0;  // NULL counts as 0
};

// The rows as the list shows them: in its sort order, within its filter.
std::vector<SelectionRow> selectionRows(const registry::CashBookModel &model);

// How the selection was last read: by entry time with the times, or by the
// document date alone.
struct SelectionPeriod {
    registry::Period period;
    bool byDocumentDate = false;  // periodColumn 1
};

// A time stamp in a mask of d, dd, M, MM, yy, yyyy, hh, mm, ss; empty for none.
QString formatStamp(const std::optional<db::DateTime> &stamp, const QString &mask);

}  // namespace printing
