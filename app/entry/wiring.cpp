#include "wiring.h"

#include "register/balance.h"
#include "shell/pracuji.h"
#include "shell/registercontext.h"
#include "tdetail.h"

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
    c.pracovnitab = main.pracovnitab();
    c.typyP = main.typyP();
    c.typyV = main.typyV();
    c.vys = settings.vys;
    c.idnt = QString::number(settings.idnt);
    // One centre for numbering, the lock and the stored lines as for the
    // lists and balances: the one in force, in its two-digit form.
    c.cst = main.aktstredisko();
    c.aktstredisko = main.aktstredisko();
    c.aktivniEet = settings.aktivniEet;
    c.viewMode = main.Tag() == 2;
    c.programDir = main.programDir();
    c.settingsFile = main.settingsFile();
    c.makeBusy = shell::busyWindow(main.owner());
}

// "Nový doklad" (LMDButton2Click).
void newVoucher(shell::RegisterContext &main, VoucherEntryWindow &window, EntryContext &c)
{
    if (const auto refusal = newVoucherRefusal(main.aktstredisko(), main.filtrtypu())) {
        main.dialogs().error(kCaption, *refusal);
        return;
    }
    refreshContext(main, c);
    try {
        const double balance = registry::voucherStartBalance(main.connection(), main.aktstredisko());
        createWorkingTableForNewVoucher(main.connection(), main.pracovnitab(), c.cst, QDate::currentDate());
        main.setAktradek(1);
        c.aktradek = 1;
        window.enteringNew = 1;
        // The new line has no movement yet, so the expenditure types are offered.
        if (c.typyV.isEmpty()) {
            main.dialogs().error(kCaption, QStringLiteral("Nejsou definovány typy dokladů!"));
            return;
        }
        window.fillTypes(c.typyV);
        window.balanceBefore = balance;
        window.exec();
        window.enteringNew = 0;
        main.setAktradek(c.aktradek);
    } catch (const std::exception &e) {
        window.enteringNew = 0;
        main.dialogs().error(QStringLiteral("Chyba"), QString::fromStdString(e.what()));
    }
    // Whatever the window did, the lists and balances follow; each list
    // keeps the selection it showed.
    main.refreshLists();
    main.Soucetp();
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
