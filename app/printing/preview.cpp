#include "preview.h"

namespace printing {

void showPreview(const Report &report, QWidget *parent, shell::Dialogs &dialogs)
{
    PreviewWindow preview(report, dialogs, parent);
    preview.exec();
}

}  // namespace printing
