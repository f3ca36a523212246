#include "preview.h"

#include "render.h"
#include "shell/dialogs.h"

#include <QAction>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace printing {

namespace {

void savePdf(const Report &report, QWidget *parent, shell::Dialogs &dialogs)
{
    QString path = QFileDialog::getSaveFileName(parent, kSavePdf, report.title + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const QString failure = writePdf(report, path);
    if (!failure.isEmpty())
        dialogs.error(kSavePdf, QStringLiteral("Soubor %1 nelze uložit: %2").arg(path, failure));
}

}  // namespace

void showPreview(const Report &report, QWidget *parent, shell::Dialogs &dialogs)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title);
    printer.setPageLayout(QPageLayout(QPageSize(report.paper, QPageSize::Millimeter), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer.setFullPage(true);

    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(report.title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&report](QPrinter *target) {
        // The desktop's print dialog may have changed the printer; the model is laid out from the paper's corner.
        target->setFullPage(true);
        paintReport(report, *target);
    });
    auto *save = new QAction(kSavePdf, &preview);
    save->setObjectName(QStringLiteral("savePdf"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(save, &QAction::triggered, &preview,
                     [&report, &preview, &dialogs] { savePdf(report, &preview, dialogs); });
    if (auto *bar = preview.findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(save);
    }
    preview.addAction(save);
    preview.resize(900, 1000);
    preview.exec();
}

}  // namespace printing
