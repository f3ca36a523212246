/*
 * Connects the two correction actions to handlers that gather a request from the main window, run
 * the correction and refresh what is shown when pokladna has changed. Both handlers work on the
 * list the menu was opened on, and both turn a db::Error into a dialog, so none leaves a Qt slot.
 */
#include "wiring.h"

#include "cancellation.h"
#include "reversal.h"
#include "shell/busywindow.h"
#include "shell/registercontext.h"

#include <QAction>

namespace corrections {

namespace {

shell::List menuList(const shell::RegisterContext &main)
{
    return main.menuMovement() == QLatin1String("P") ? shell::List::Receipts : shell::List::Expenditures;
}

std::optional<qint64> selectedId(const shell::RegisterContext &main, shell::List list)
{
    // A negative row means no selection. The id is then empty and cancelLastVoucher refuses, since
    // it cannot equal the newest one.
    const int row = main.currentRow(list);
    if (row < 0)
        return std::nullopt;
    return main.rows(list).fieldInt(row, QStringLiteral("id"));
}

// "zrušit poslední doklad".
void cancelLast(shell::RegisterContext &main)
{
    const shell::List list = menuList(main);
    CancelRequest request;
    request.centrum = main.settings().centrum;
    request.typeFilter = main.typeFilter();
    request.centre = main.currentCentre();
    request.selectedId = selectedId(main, list);
    try {
        if (cancelLastVoucher(main.connection(), main.dialogs(), request)) {
            main.refreshList(list);
            // The deleted amount has left the cash: the balance shown must follow.
            main.refreshBalance();
        }
    } catch (const db::Error &e) {
        main.dialogs().error(kCancelCaption, QString::fromStdString(e.what()));
    }
}

// "vytvořit storno k dokladu".
void reverse(shell::RegisterContext &main)
{
    const shell::List list = menuList(main);
    const int row = main.currentRow(list);
    if (row < 0)
        return;
    const registry::CashBookModel &rows = main.rows(list);
    ReversalRequest request;
    request.centre = main.currentCentre();
    request.typeFilter = main.typeFilter();
    request.identifier = QString::number(main.settings().idnt);
    request.workingTable = main.workingTable();
    request.receipt = list == shell::List::Receipts;
    request.pokdoklad = rows.fieldText(row, QStringLiteral("pokdoklad"));
    request.kc = rows.fieldText(row, QStringLiteral("kc")).toDouble();
    const QString datumzauct = rows.fieldText(row, QStringLiteral("datumzauct"));
    // The first ten characters are the date: "1900-01-01 00:00:00" becomes 1900-01-01, which
    // createReversal counts as not posted. An empty field leaves the optional unset.
    if (!datumzauct.isEmpty())
        request.datumzauct = QDate::fromString(datumzauct.left(10), QStringLiteral("yyyy-MM-dd"));
    // createReversal calls this after the working table's lines have got their new number. It runs
    // on the same connection and table, and passes true because a first line has just been read
    // there.
    request.handoff = [&main] {
        entry::HandoffSetup s;
        s.connection = &main.connection();
        s.workingTable = main.workingTable();
        s.centre = main.currentCentre();
        s.programDir = main.programDir();
        s.makeBusy = shell::busyWindow(main.owner());
        return entry::EetHandoff(s).handOffToEet(true);
    };
    try {
        // With any other status nothing was added to pokladna, so the lists and the balance stay
        // as they are.
        if (createReversal(main.connection(), main.dialogs(), request).status != ReversalStatus::Stored)
            return;
    } catch (const db::Error &e) {
        main.dialogs().error(kReversalCaption, QString::fromStdString(e.what()));
        return;
    }
    main.refreshLists();
    main.refreshBalance();
}

}  // namespace

void attachCorrections(shell::RegisterContext &main)
{
    // The handlers hold main by reference, so it must live as long as its actions. With the
    // actions object as context, the connections end when that object is destroyed.
    QObject::connect(main.actions().cancelLastVoucher, &QAction::triggered, &main.actions(),
                     [&main] { cancelLast(main); });
    QObject::connect(main.actions().createReversal, &QAction::triggered, &main.actions(), [&main] { reverse(main); });
}

}  // namespace corrections
