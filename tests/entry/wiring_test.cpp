// The entry window inside the main window: "Nový doklad", a stored line
// opened from a side list, and the pending EET sales sent at close; with the
// real database, regpost and eet-sim.

#include "entry/wiring.h"
#include "entrywindow.h"
#include "shell/busywindow.h"
#include "support/controls.h"
#include "support/mainwindowfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace entry;
using namespace entry_test;

namespace {

// The texts of the busy windows shown while it lives.
class BusyWatch : public QObject {
public:
    BusyWatch() { qApp->installEventFilter(this); }
    ~BusyWatch() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *busy = qobject_cast<BusyWindow *>(watched))
                texts << busy->messageLabel->text();
        return false;
    }
};

class EntryWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        c().execute("insert into pokl_typd (stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba, eet) "
                    "values ('01','P','P1','Tržba','211','601','343','548','V','N'),"
                    "('01','P','E1','Tržba EET','211','602','343','548','V','A'),"
                    "('01','V','V1','Nákup','211','501','343','548','V','N')");
    }

    db::Connection &c() { return database.connection(); }
    std::int64_t count(const std::string &sql)
    {
        auto r = c().query(sql);
        return r.next() ? r.toInt(0, 0) : -1;
    }

    // The main window of centre `centre`, started, with the entry window attached.
    std::unique_ptr<MainWindow> start(const QByteArray &centre = "01")
    {
        folder.writeSettings("[TForm1]\r\ncst_Text=" + centre + "\r\n");
        auto w = makeWindow(folder, dialogs);
        attachEntryWindow(*w);
        EXPECT_TRUE(w->start());
        return w;
    }

    static bool withEntryWindow(MainWindow &w, const std::function<void()> &action,
                                const std::function<void(VoucherEntryWindow &)> &step)
    {
        return entry_test::withEntryWindow(w, action, step);
    }

    // A double click on a line of the receipts' side list, opened first.
    static void doubleClickReceipt(MainWindow &w, int row)
    {
        w.listsPanelOpened();
        QAbstractItemView *grid = control<QAbstractItemView>(w, "receiptList");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        EXPECT_TRUE(grid->viewport()->rect().contains(cell.center())) << "the line can be clicked";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    static QString fieldOf(MainWindow &w, shell::List list, int row, const char *field)
    {
        return w.rows(list).fieldText(row, QString::fromLatin1(field));
    }

    testsupport::TestDatabase database;
    ProgramFolder folder{database.options()};
    ScriptedDialogs dialogs;
};

TEST_F(EntryWiring, NewVoucherIsRefusedForCentre00AndUnderATypeFilter)
{
    struct Case {
        const char *name;
        QByteArray centre;
        bool typeFilter;
        QString message;
    };
    const Case cases[] = {
        {"centre 00", "00", false, kCentre00},
        {"type filter", "01", true, "Vyfiltrovaný typ dokladu P1! Nelze vytvářet doklady"},
    };
    addLine(c(), {.pokdoklad = "P1", .typ = "P1"});
    c().execute("create table _pokl03 select * from pokladna");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto w = start(k.centre);
        if (k.typeFilter)
            w->showOneType();  // "jen typ dokladu" of the selected line
        dialogs.messages.clear();
        EXPECT_FALSE(withEntryWindow(
            *w, [&] { control<QPushButton>(*w, "newVoucherButton")->click(); }, [](VoucherEntryWindow &) {}));
        EXPECT_EQ(dialogs.texts(), QStringList{k.message});
        EXPECT_EQ(dialogs.messages.at(0).icon, shell::DialogIcon::Stop);
        auto r = c().query("select pokdoklad from _pokl03");
        ASSERT_EQ(r.rowCount(), 1u) << "the working table is left as it was";
        r.next();
        EXPECT_EQ(r.text("pokdoklad"), "P1");
    }
}

TEST_F(EntryWiring, DoubleClickOnASideListShowsTheStoredLineReadOnly)
{
    addLine(
        c(),
        {.pokdoklad = "P1", .cidok = 1, .typ = "P1", .kc = 300, .datum = QDateTime(QDate::currentDate(), QTime(8, 0))});
    addLine(c(), {.pokdoklad = "P2", .cidok = 2, .typ = "P1", .kc = 50});
    auto w = start();
    ASSERT_EQ(fieldOf(*w, shell::List::Receipts, 0, "pokdoklad"), "P1");
    const bool shown = withEntryWindow(
        *w, [&] { doubleClickReceipt(*w, 0); },
        [&](VoucherEntryWindow &d) {
            EXPECT_EQ(w->viewState(), 2) << "view mode";
            EXPECT_TRUE(d.isModal());
            EXPECT_EQ(d.totalEdit->text(), "300.00");
            EXPECT_EQ(d.typeBox->currentText(), "P1 Tržba");
            EXPECT_FALSE(d.saveLineButton->isEnabled()) << "nothing can be written";
            EXPECT_FALSE(d.typeBox->isEnabled());
            d.cancelEntryButton->click();
            EXPECT_FALSE(d.isVisible());
        });
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->viewState(), 0);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from pokladna"), 2);
    EXPECT_EQ(w->rows(shell::List::Selection).rowCount(), 1) << "the selection shows the voucher";
    EXPECT_EQ(fieldOf(*w, shell::List::Selection, 0, "pokdoklad"), "P1");
}

TEST_F(EntryWiring, NewVoucherIsStoredAndEachListRunsItsStatementAgain)
{
    // Cash 300 and card 200: the entry window is handed 500. Both at the
    // start of today, so the voucher stored now follows them in the lists
    // (ordered by this time) at any hour the test runs.
    const QDateTime startOfToday(QDate::currentDate(), QTime(0, 0));
    addLine(c(), {.pokdoklad = "P1", .cidok = 1, .typ = "P1", .kc = 300, .datum = startOfToday});
    addLine(c(), {.pokdoklad = "P2", .cidok = 2, .typ = "P1", .kc = 200, .platba = "KARTOU", .datum = startOfToday});
    auto w = start();
    EXPECT_EQ(control<QLabel>(*w, "balanceLabel")->text(), "300.00 Kč");
    // The selection shows one voucher when "Nový doklad" is pressed.
    withEntryWindow(
        *w, [&] { doubleClickReceipt(*w, 0); }, [](VoucherEntryWindow &) {});
    ASSERT_EQ(w->rows(shell::List::Selection).rowCount(), 1);

    const bool shown = withEntryWindow(
        *w, [&] { control<QPushButton>(*w, "newVoucherButton")->click(); },
        [&](VoucherEntryWindow &d) {
            EXPECT_TRUE(d.isModal());
            EXPECT_EQ(d.enteringNew, 1);
            EXPECT_EQ(d.balanceBefore, 500);
            EXPECT_EQ(d.typeBox->currentText(), "V1 Nákup") << "types of a line without movement";
            EXPECT_EQ(count("select count(*) from _pokl03 where cislo = 1 and nstredisko = '01' and eet = 'N'"), 1);
            typeReceipt(d, 0, "100");
            d.saveLineButton->click();  // Zapsat
            d.commitButton->click();    // Přenést
            EXPECT_FALSE(d.isVisible());
        });
    ASSERT_TRUE(shown);
    EXPECT_EQ(dialogs.texts(), QStringList({kSaveLineQuestion, kCommitQuestion}));
    auto stored = c().query("select pokdoklad from pokladna where cidok = 3");
    ASSERT_EQ(stored.rowCount(), 1u);
    stored.next();
    const QString number = QString::fromStdString(stored.text("pokdoklad"));

    // The receipts list ends on the new voucher, the balances count it, and
    // the selection still shows the voucher it showed.
    const int last = w->rows(shell::List::Receipts).rowCount() - 1;
    EXPECT_EQ(fieldOf(*w, shell::List::Receipts, last, "pokdoklad"), number);
    EXPECT_EQ(w->currentRow(shell::List::Receipts), last);
    EXPECT_EQ(control<QLabel>(*w, "balanceLabel")->text(), "421.00 Kč");
    EXPECT_EQ(w->rows(shell::List::Selection).rowCount(), 1);
    EXPECT_EQ(fieldOf(*w, shell::List::Selection, 0, "pokdoklad"), "P1");
}

// An EET receipt entered while the service is down is stored without a FIK;
// closing the main window re-sends it when "aktivní EET" is on.
TEST_F(EntryWiring, ClosingWithActiveEetResendsThePendingSale)
{
    struct Case {
        const char *name;
        bool eetAtClose;
        int registered;
        QStringList busy;  // texts of the busy windows at close
    };
    const Case cases[] = {{"aktivní EET", true, 1, {"EET k odeslání: 1"}}, {"EET off", false, 0, {}}};
    const QDir programDir(QFileInfo(folder.programFile).absolutePath());
    const std::filesystem::path ini = programDir.filePath("regpost.ini").toStdString();
    std::filesystem::copy_file(REGPOST_BINARY, programDir.filePath("regpost").toStdString());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute("delete from pokladna");
        c().execute("delete from eet");
        c().execute("delete from pokl_eet");
        insertPoklEet(c(), deadServiceUrl());
        writeSenderIni(ini, database.options(), "");
        dialogs.messages.clear();

        auto w = start();
        control<QCheckBox>(*w, "eetActiveBox")->setChecked(true);
        const bool shown = withEntryWindow(
            *w, [&] { control<QPushButton>(*w, "newVoucherButton")->click(); },
            [&](VoucherEntryWindow &d) {
                typeEetReceipt(d);
                d.saveLineButton->click();
                EXPECT_FALSE(d.isVisible()) << "an EET line commits at once";
            });
        ASSERT_TRUE(shown);
        EXPECT_EQ(dialogs.texts(), QStringList({kSaveLineQuestion, kCommitQuestion}));
        EXPECT_EQ(count("select count(*) from pokladna where eet = 'A' and kc = 121 and (fik is null or fik = '')"), 1);
        EXPECT_EQ(count("select count(*) from eet where fik is null"), 1);

        // The service is back. regpost.ini is rewritten at the next
        // registration only, so it is pointed at the service here; the
        // re-send waits a while after a failed send, so the sale is made older.
        eetsim_test::EetSim sim;
        pointSenderAt(ini, sim.url(), sim.caFile());
        c().execute("update eet set dat_odesl = dat_odesl - interval 1 day");
        control<QCheckBox>(*w, "eetActiveBox")->setChecked(k.eetAtClose);
        BusyWatch watch;
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(watch.texts, k.busy);
        EXPECT_EQ(count("select count(*) from eet where fik is not null"), k.registered);
        EXPECT_EQ(count("select count(*) from eet"), 1);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
