// The print preview of a report: page navigation, zoom, printing through the
// desktop's print dialog (printer, copies) and "Uložit PDF" (Ctrl+S).
#pragma once

#include "pagemodel.h"
#include "previewwindow.h"

class QWidget;

namespace shell {
class Dialogs;
}

namespace printing {

// Modal: returns when the preview is closed; the windows behind it keep painting.
void showPreview(PagedReport &report, QWidget *parent, shell::Dialogs &dialogs);
void showPreview(Report report, QWidget *parent, shell::Dialogs &dialogs);

}  // namespace printing
