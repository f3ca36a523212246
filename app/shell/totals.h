// The four totals the main window shows (refreshBalance): the cash balance and the
// card total of the centre, and the same over the range of the period bar.
#pragma once

#include "db/db.h"
#include "register/booksummary.h"
#include "register/liststatements.h"

#include <QString>

#include <optional>

namespace shell {

struct Totals {
    // Each is empty when it cannot be read as a number; its label then shows 0.
    std::optional<double> cash, card, periodCash, periodCard;
};

// A statement the server refuses throws db::Error.
Totals readTotals(db::Connection &connection, const QString &centre, const registry::Period &period,
                  registry::BookSource source);

}  // namespace shell
