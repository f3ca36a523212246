#include "wiring.h"

#include "register/balance.h"
#include "shell/pracuji.h"
#include "shell/tform1.h"
#include "tdetail.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>

namespace entry {

namespace {

struct Attached {
    EntryContext context;
    Tdetail *window = nullptr;
};

// What the entry window needs of the main window, read fresh each time.
void refreshContext(TForm1 &form, Attached &a)
{
    EntryContext &c = a.context;
    c.connection = &form.zmysqldatabase1;
    c.pracovnitab = form.pracovnitab;
    c.typyP = form.typyP;
    c.typyV = form.typyV;
    c.vys = form.vys->text();
    c.idnt = QString::number(form.idnt->value());
    // One centre for numbering, the lock and the stored lines as for the
    // lists and balances: the one in force, in its two-digit form.
    c.cst = form.aktstredisko;
    c.aktstredisko = form.aktstredisko;
    c.aktivniEet = form.suiCheckBox2->isChecked();
    c.viewMode = form.Tag == 2;
    c.programDir = form.programDir();
    c.settingsFile = form.settingsFile();
    c.makeBusy = shell::busyWindow(&form);
}

}  // namespace

void attachEntryWindow(TForm1 &form)
{
    auto a = std::make_shared<Attached>();
    a->window = new Tdetail(a->context, &form);
    a->window->setDialogs(&form.dialogs());

    form.newVoucher = [a](TForm1 &f) {
        if (const auto refusal = newVoucherRefusal(f.aktstredisko, f.filtrtypu)) {
            f.dialogs().error(kCaption, *refusal);
            return;
        }
        refreshContext(f, *a);
        try {
            const double balance = registry::voucherStartBalance(f.zmysqldatabase1, f.aktstredisko);
            prepareWorkingTable(f.zmysqldatabase1, f.pracovnitab, a->context.cst, QDate::currentDate());
            f.aktradek = 1;
            a->context.aktradek = 1;
            a->window->Tag = 1;
            // The new line has no movement yet, so the expenditure types are offered.
            if (a->context.typyV.isEmpty()) {
                f.dialogs().error(kCaption, QStringLiteral("Nejsou definovány typy dokladů!"));
                return;
            }
            a->window->fillTypes(a->context.typyV);
            a->window->stavkasy = balance;
            a->window->exec();
            a->window->Tag = 0;
            f.aktradek = a->context.aktradek;
        } catch (const std::exception &e) {
            a->window->Tag = 0;
            f.dialogs().error(QStringLiteral("Chyba"), QString::fromStdString(e.what()));
        }
        // Whatever the window did, the lists and balances follow; each list
        // keeps the selection it showed.
        f.refreshLists();
        f.Soucetp();
        f.moveToLast(f.ExRxDBGrid3);
        f.ExRxDBGrid3->setFocus();
    };

    form.showStoredLine = [a](TForm1 &f) {
        refreshContext(f, *a);
        a->window->exec();
    };

    form.sendPendingEet = [a](TForm1 &f) {
        refreshContext(f, *a);
        a->window->odesli_neodeslane_na_eet();
    };
}

}  // namespace entry
