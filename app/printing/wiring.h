// The printing module's place in the main window: "Tisk dokladu",
// "Tisk výběru" and the print menu's list and cash book.
#pragma once

#include "bands.h"
#include "pagemodel.h"

#include <functional>

namespace shell {
class RegisterContext;
}

namespace printing {

// Shows a report, its pages made as they are looked at: the real preview,
// or a test's stand-in.
using PreviewStep = std::function<void(PagedReport &)>;

void attachPrinting(shell::RegisterContext &main);
void attachPrinting(shell::RegisterContext &main, PreviewStep preview);

// Messages of the voucher print.
inline const QString kPrintCaption = QStringLiteral("Varnel05");
inline const QString kNoVoucherSelected = QStringLiteral("Není vybrán žádný doklad k tisku.");
inline const QString kVoucherNotFound = QStringLiteral("Doklad %1 v pokladně není.");

}  // namespace printing
