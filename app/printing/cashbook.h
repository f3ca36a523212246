// The cash book of the selection: the opening balance of the cash desk, one
// ledger row per line with the running balance, the sums and the closing
// balance. Both balances come from the database, not from the selection.
#pragma once

#include "bands.h"
#include "db/db.h"
#include "pagemodel.h"
#include "selection.h"

namespace printing {

struct CashBookBalances {
    double opening = 0;  // cash movements before the period began
    double closing = 0;  // cash movements up to its end
};

// Cash ("HOTOVĚ") outside the second series, of the centre ("00": every
// centre), by the date column the selection was read by. Throws db::Error.
CashBookBalances cashBookBalances(db::Connection &connection, const QString &centre, const SelectionPeriod &selection);

struct CashBookHeading {
    QString title;   // "POKLADNÍ KNIHA …" with the centre
    QString period;  // "1. 3. 2024 07:00:00 - 31. 3. 2024 17:00:00"
};
CashBookHeading cashBookHeading(const SelectionPeriod &selection, const QString &cst);

// The page model; an empty selection still gives a page with the balances.
Report cashBookReport(const CashBookHeading &heading, const CashBookBalances &balances,
                      const std::vector<SelectionRow> &rows);
// The same, its pages made when asked for: the page breaks come from the
// rows' heights alone, so a preview shows any page at once.
PagedReport cashBookPages(const CashBookHeading &heading, const CashBookBalances &balances,
                          std::vector<SelectionRow> rows);

}  // namespace printing
