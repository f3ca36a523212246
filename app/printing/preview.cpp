/*
 * Runs the preview modally; a plain Report is first moved into a local PagedReport that lives
 * until exec() returns.
 */
#include "preview.h"

namespace printing {

void showPreview(PagedReport &report, QWidget *parent, shell::Dialogs &dialogs)
{
    PreviewWindow preview(report, dialogs, parent);
    preview.exec();
}

void showPreview(Report report, QWidget *parent, shell::Dialogs &dialogs)
{
    PagedReport pages(std::move(report));
    showPreview(pages, parent, dialogs);
}

}  // namespace printing
