#include "wiring.h"

#include "register/balance.h"
#include "shell/busywindow.h"
#include "shell/registercontext.h"
#include "voucherentrywindow.h"

#include <QAction>

namespace entry {

namespace {

// What the entry window reads of the main window. A child of the window
// created after its controls, so it goes last when the window goes.
class Attachment : public QObject {
public:
    EntryContext context;
};

// Read fresh each time the window comes up.
void refreshContext(shell::RegisterContext &main, EntryContext &c)
{
    const shell::Settings settings = main.settings();
    c.connection = &main.connection();
    c.workingTable = main.workingTable();
    c.receiptTypes = main.receiptTypes();
    c.expenditureTypes = main.expenditureTypes();
    c.vys = settings.vys;
    c.idnt = QString::number(settings.idnt);
    // One centre for numbering, the lock and the stored lines as for the
    // lists and balances: the one in force, in its two-digit form.
    c.cst = main.currentCentre();
    c.currentCentre = main.currentCentre();
    c.eetActive = settings.eetActive;
    c.viewMode = main.viewState() == 2;
    c.programDir = main.programDir();
    c.settingsFile = main.settingsFile();
    c.makeBusy = shell::busyWindow(main.owner());
}

// "Nový doklad".
void newVoucher(shell::RegisterContext &main, VoucherEntryWindow &window, EntryContext &c)
{
    if (const auto refusal = newVoucherRefusal(main.currentCentre(), main.typeFilter())) {
        main.dialogs().error(kCaption, *refusal);
        return;
    }
    refreshContext(main, c);
    try {
        const double balance =
            registry::voucherStartBalance(main.connection(), main.currentCentre(), main.bookSource());
        createWorkingTableForNewVoucher(main.connection(), main.workingTable(), c.cst, QDate::currentDate());
        main.setCurrentLine(1);
        c.currentLine = 1;
        window.enteringNew = 1;
        // The new line has no movement yet, so the expenditure types are offered.
        if (c.expenditureTypes.isEmpty()) {
            main.dialogs().error(kCaption, QStringLiteral("Nejsou definovány typy dokladů!"));
            return;
        }
        window.fillTypes(c.expenditureTypes);
        window.balanceBefore = balance;
        window.exec();
        window.enteringNew = 0;
        main.setCurrentLine(c.currentLine);
    } catch (const std::exception &e) {
        window.enteringNew = 0;
        main.dialogs().error(QStringLiteral("Chyba"), QString::fromStdString(e.what()));
    }
    // Whatever the window did, the lists and balances follow; each list
    // keeps the selection it showed.
    main.refreshLists();
    main.refreshBalance();
}

}  // namespace

void attachEntryWindow(shell::RegisterContext &main)
{
    auto *attachment = new Attachment;
    EntryContext &c = attachment->context;
    auto *window = new VoucherEntryWindow(c, main.owner());
    attachment->setParent(window);
    window->setDialogs(&main.dialogs());

    shell::RegisterActions &actions = main.actions();
    QObject::connect(actions.newVoucher, &QAction::triggered, window,
                     [&main, window, &c] { newVoucher(main, *window, c); });
    QObject::connect(&actions, &shell::RegisterActions::showStoredLine, window, [&main, window, &c] {
        refreshContext(main, c);
        window->exec();
    });
    QObject::connect(&actions, &shell::RegisterActions::sendPendingEet, window, [&main, window, &c] {
        refreshContext(main, c);
        window->resendPendingSales();
    });
}

}  // namespace entry
