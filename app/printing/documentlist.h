// The list of the selected vouchers: one row per line, the sums of receipts
// and expenditures and their difference.
#pragma once

#include "bands.h"
#include "pagemodel.h"
#include "selection.h"

namespace printing {

// "TISK DOKLADŮ : " with the two dates, and the times when the selection
// was read by entry time.
QString documentListTitle(const SelectionPeriod &selection);

// The page model; no page for an empty selection.
Report documentListReport(const QString &title, const std::vector<SelectionRow> &rows);
// The same, its pages made when asked for.
PagedReport documentListPages(const QString &title, std::vector<SelectionRow> rows);

}  // namespace printing
