#include "wiring.h"

#include "entry/voucherentrywindow.h"
#include "shell/registercontext.h"
#include "taxidlistwindow.h"
#include "vouchertypeswindow.h"

#include <QAction>

namespace reference {

namespace {

// "definice typů dokladů": the copy made, the window shown
// (its "Zapsat" writes the copy back), and after it the type lists rebuilt in
// the database's order.
void editTypes(shell::RegisterContext &main, VoucherTypesWindow &window)
{
    const QString centre = main.currentCentre();
    db::Connection &connection = main.connection();
    WorkingCopy copy(connection, centre);
    try {
        copy.open();
    } catch (const db::Error &e) {
        main.dialogs().error(QStringLiteral("Pokladna"), QString::fromUtf8(e.what()));
        return;
    }
    window.setCopy(&copy);
    const int result = window.exec();
    window.setCopy(nullptr);
    if (result != QDialog::Accepted)
        return;
    try {
        main.setTypeLists(storedTypeEntries(connection, 'P', centre), storedTypeEntries(connection, 'V', centre));
    } catch (const db::Error &e) {
        main.dialogs().error(QStringLiteral("Pokladna"), QString::fromUtf8(e.what()));
    }
}

}  // namespace

void attachReference(shell::RegisterContext &main)
{
    auto *typesWindow = new VoucherTypesWindow(main.owner());
    typesWindow->setDialogs(&main.dialogs());
    QObject::connect(main.actions().openTypeDefinitions, &QAction::triggered, typesWindow,
                     [&main, typesWindow] { editTypes(main, *typesWindow); });

    // The "?" button of the entry window takes its numbers from "Seznam DIČ".
    auto *seznam = new TaxIdListWindow(main.owner());
    if (auto *detail = main.owner()->findChild<VoucherEntryWindow *>()) {
        detail->pickTaxId = [&main, seznam](const QString &file) { return pickTaxId(*seznam, main.dialogs(), file); };
    }
}

}  // namespace reference
