// The voucher entry as a module: attached to a stand-in for the main window
// (no MainWindow), it answers "Nový doklad" and a stored line shown from the
// lists, against the real database.

#include "entry/wiring.h"
#include "entrydb.h"
#include "entrywindow.h"
#include "shell/registercontext.h"
#include "support/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace entry;
using namespace entry_test;

namespace {

// The main window as the entry sees it: the settings, the centre and the
// type lists of a cash desk of centre 01, workstation 03; what the entry
// asks of it is counted.
class FakeRegister : public shell::RegisterContext {
public:
    // Keeps a reference, so the connection must outlive this object. The name set here is the one
    // a stored voucher later shows in vystavil.
    explicit FakeRegister(db::Connection &connection) : connection_(connection)
    {
        settings_.vys = QStringLiteral("Novák");
        settings_.cst = kCentre;
        settings_.idnt = 9;
    }

    QWidget *owner() override { return &window; }
    shell::RegisterActions &actions() override { return actions_; }
    shell::Dialogs &dialogs() override { return scripted; }
    db::Connection &connection() override { return connection_; }
    QString currentCentre() const override { return centre; }
    QString workingTable() const override { return kW; }
    QString programDir() const override { return folder.path(); }
    QString settingsFile() const override { return folder.filePath(QStringLiteral("tilo05.INI")); }
    shell::Settings settings() const override { return settings_; }
    // Each entry is a semicolon-separated record. Its first field, such as "P1 Tržba", is what the
    // type box of the entry window displays.
    QStringList receiptTypes() const override
    {
        return {QStringLiteral("P1 Tržba;211;601;343;548;V;;N"), QStringLiteral("E1 Tržba EET;211;602;343;548;V;;A")};
    }
    QStringList expenditureTypes() const override { return {QStringLiteral("V1 Nákup;211;501;343;548;V;;N")}; }
    const registry::CashBookModel &rows(shell::List) const override { return lines_; }
    // No row is selected, which agrees with rows() returning an empty model. The entry has to get
    // its data from the database, not from the lists.
    int currentRow(shell::List) const override { return -1; }
    QString menuMovement() const override { return QStringLiteral("P"); }
    QString typeFilter() const override { return filter; }
    registry::Period period() const override { return {}; }
    int periodColumn() const override { return 0; }
    int viewState() const override { return tag; }
    int currentLine() const override { return line; }
    void setCurrentLine(int l) override { line = l; }
    QString updateResult() const override { return QStringLiteral("N"); }
    // The value is dropped, and updateResult() answers "N" whatever was set before.
    void setUpdateResult(const QString &) override {}
    // Shares its counter with refreshList(), so a count of 1 means one refresh of either kind, not
    // one of each.
    void refreshLists() override { ++listsRefreshed; }
    void refreshList(shell::List) override { ++listsRefreshed; }
    void refreshBalance() override { ++balancesComputed; }
    void loadVoucherTypes() override {}

    // A real widget, because the entry window takes it as its parent.
    QWidget window;
    testsupport::ScriptedDialogs scripted;
    QString centre = kCentre;
    QString filter;
    // Returned by viewState(): 0 for ordinary work, 2 while a stored line is being shown. Tests
    // set it directly, as the interface has no setter for it.
    int tag = 0;
    int line = 0;
    int listsRefreshed = 0, balancesComputed = 0;

private:
    db::Connection &connection_;
    shell::RegisterActions actions_;
    shell::Settings settings_;
    registry::CashBookModel lines_{{}, QColor()};
    QTemporaryDir folder;
};

class EntryModule : public EntryDb {
protected:
    // The database is prepared first. Attaching then connects the entry to the actions of main,
    // and without it triggering newVoucher would open nothing.
    void SetUp() override
    {
        EntryDb::SetUp();
        attachEntryWindow(main);
    }

    // Runs the action and hands the window it opens to step while that window is still open. The
    // result tells whether a window appeared, so a test must check it: otherwise the expectations
    // inside step could be skipped unnoticed.
    bool withEntryWindow(const std::function<void()> &action, const std::function<void(VoucherEntryWindow &)> &step)
    {
        return entry_test::withEntryWindow(main.window, action, step);
    }

    // Built with the fixture, before SetUp runs, and takes just a reference to the connection at
    // that point.
    FakeRegister main{c()};
};

TEST_F(EntryModule, NewVoucherIsNumberedAndStoredForTheCentreAndTheListsFollow)
{
    // A receipt of 300 and an expenditure ("V") of 50 give the opening balance of 300 - 50 = 250
    // that the window must show. They also occupy cidok 1 and 2, so the new voucher is looked up
    // as 3.
    stored(kCentre, 1, 1, "2024-01-05", 300);
    stored(kCentre, 2, 2, "2024-01-06", 50, "V");
    const bool shown = withEntryWindow(
        [&] { main.actions().newVoucher->trigger(); },
        [&](VoucherEntryWindow &d) {
            EXPECT_TRUE(d.isModal());
            EXPECT_EQ(d.parent(), &main.window);
            EXPECT_EQ(d.enteringNew, 1);
            EXPECT_EQ(d.balanceBefore, 250);
            EXPECT_EQ(main.currentLine(), 1);
            // Opening the window already creates the working table with its first line, before
            // anything is typed or saved.
            EXPECT_EQ(count("select count(*) from _pokl03 where cislo = 1 and nstredisko = '01' and platba = 'HOTOVĚ'"),
                      1);
            typeReceipt(d, 0, "100");
            d.saveLineButton->click();  // Zapsat
            d.commitButton->click();    // Přenést
            EXPECT_FALSE(d.isVisible());
        });
    ASSERT_TRUE(shown);
    // The whole list is compared, so the two questions must come in this order and no other
    // message may appear.
    EXPECT_EQ(main.scripted.texts(), QStringList({kSaveLineQuestion, kCommitQuestion}));
    auto r = c().query("select pokdoklad, stredisko, vystavil, kc from pokladna where cidok = 3");
    ASSERT_EQ(r.rowCount(), 1u);
    r.next();
    EXPECT_EQ(r.text("stredisko"), "01");
    EXPECT_EQ(r.text("vystavil"), "Novák");
    // The 100 typed in is the base; with 21 of VAT the stored amount is 121.
    EXPECT_EQ(r.toDouble("kc"), 121);
    EXPECT_EQ(QString::fromStdString(r.text("pokdoklad")), pokdoklad(QDate::currentDate().year(), kIdnt, kCentre, 1))
        << "numbered with the identifier of the settings";
    EXPECT_EQ(main.listsRefreshed, 1);
    EXPECT_EQ(main.balancesComputed, 1);
    EXPECT_EQ(main.viewState(), 0);
}

TEST_F(EntryModule, NewVoucherIsRefusedWithoutTouchingTheWorkingTable)
{
    struct Case {
        const char *name;
        QString centre, typeFilter, message;
    };
    const Case cases[] = {
        {"centre 00", "00", "", kCentre00},
        {"type filter", "01", "P1", "Vyfiltrovaný typ dokladu P1! Nelze vytvářet doklady"},
    };
    // Makes an empty working table with the columns of pokladna. The line inserted next stands for
    // unfinished work that a refusal must leave alone.
    c().execute("create table _pokl03 select * from pokladna");
    c().execute("insert into _pokl03 (cislo, text) values (2, 'rozepsaný')");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        main.centre = k.centre;
        main.filter = k.typeFilter;
        // main is shared by both cases, so the first one's message would otherwise be counted in
        // the second.
        main.scripted.messages.clear();
        // The step is empty because no window may open; the false result is the actual check.
        EXPECT_FALSE(withEntryWindow([&] { main.actions().newVoucher->trigger(); }, [](VoucherEntryWindow &) {}));
        EXPECT_EQ(main.scripted.texts(), QStringList{k.message});
        EXPECT_EQ(main.scripted.icons(), QList{shell::DialogIcon::Stop});
        // Had the refusal come after the working table was made anew, this line would be gone.
        EXPECT_EQ(count("select count(*) from _pokl03 where cislo = 2 and text = 'rozepsaný'"), 1);
        EXPECT_EQ(main.listsRefreshed, 0) << "nothing changed, nothing to refresh";
    }
}

TEST_F(EntryModule, AStoredLineIsShownReadOnlyAndNothingIsWritten)
{
    c().execute(
        "insert into pokladna (pokdoklad, cidok, cislo, pohyb, typ, predko, text, kc, stredisko, platba, zedne) "
        "values ('0001', 1, 1, 'P', 'P1', 'Tržba', 'hotovost', 300, '01', 'HOTOVĚ', '2024-01-05')");
    // What the main window does before it shows a stored line: the line
    // alone in the working table, viewState 2.
    c().execute("create table _pokl03 select * from pokladna");
    main.tag = 2;
    // Shown through a signal of the shared actions, not through a user action such as newVoucher.
    const bool shown = withEntryWindow([&] { emit main.actions().showStoredLine(); },
                                       [&](VoucherEntryWindow &d) {
                                           EXPECT_TRUE(d.isModal());
                                           EXPECT_EQ(d.totalEdit->text(), "300.00");
                                           // The row stores just "P1"; the box shows the full name
                                           // found in receiptTypes().
                                           EXPECT_EQ(d.typeBox->currentText(), "P1 Tržba");
                                           EXPECT_FALSE(d.saveLineButton->isEnabled()) << "nothing can be written";
                                           EXPECT_FALSE(d.typeBox->isEnabled());
                                           d.cancelEntryButton->click();  // Storno
                                           EXPECT_FALSE(d.isVisible());
                                       });
    EXPECT_TRUE(shown);
    // Closing a read-only window must raise no question or message, since there is nothing to
    // lose.
    EXPECT_TRUE(main.scripted.messages.empty()) << main.scripted.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from pokladna"), 1);
    EXPECT_EQ(main.listsRefreshed, 0) << "the main window refreshes its own list";
}

}  // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed. The tests
    // then run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before the tests run, because each fixture holds a QWidget and Qt allows no
    // widget without an application object.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
