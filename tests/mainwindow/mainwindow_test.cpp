// The main window against a real database: start and end, centre change,
// period bar, type and DIČ filters, sort and search, row bands, balances,
// the settings file and the window placement.
#include "support/controls.h"
#include "support/mainwindowfixture.h"

#include "common/inifile.h"
#include "shell/cashbookview.h"
#include "shell/dateentry.h"
#include "shell/widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

namespace {

// Each test here sets up its own database, a program folder pointing at it and scripted dialogs,
// then builds a window over them, so nothing carries over from one test to the next. Lines and
// settings that start() has to see are written before it is called. The tests then act through
// named controls or the window's own methods, and read back the row models, the labels, the
// recorded messages and the saved settings file. The helper below turns one field of a row model
// into a list, so content and order are checked in one comparison. The window is declared after
// the things it works with and is therefore destroyed before them.
QStringList column(const registry::CashBookModel &m, const char *field)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.fieldText(r, QString::fromLatin1(field));
    return out;
}

}  // namespace

// A failed QVERIFY or QCOMPARE returns from the slot at once. The window, folder and database are
// locals, so their destructors release them on that path too, and no cleanup slot is needed.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The password given to ProgramFolder takes the place of the right one, so the database exists
    // but the login is refused. The message is compared whole: a refused login gives the bare
    // sentence, while the TLS failures in the next test add a blank line and a reason to it.
    void refusedLoginEndsBeforeTheWindowShows()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options(), QStringLiteral("wrong-password"));
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(!w->start());
        QVERIFY(!w->isVisible());
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Chyba přístupu k SQL! Aplikace ukončena.")});
        QCOMPARE(dialogs.messages[0].icon, shell::DialogIcon::Stop);
    }

    // Three program folders share one database, and each adds a different SSL setting. The same
    // options without these keys connect in the other tests, so the added keys are what makes
    // start() fail, and each message has to point at its own cause.
    void tlsThatCannotBeHadEndsTheStartSayingWhy()
    {
        // The test run's server offers no TLS: never a fall-back to clear text.
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        folder.addLogOnKeys(QStringLiteral("SSL=1\r\n"));
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(!w->start());
        // The count comes first because front() on an empty list is undefined; a failed comparison
        // leaves the test before that.
        QCOMPARE(dialogs.texts().size(), 1);
        const QString text = dialogs.texts().front();
        QVERIFY2(text.startsWith(QStringLiteral("Chyba přístupu k SQL! Aplikace ukončena.\n\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Šifrované spojení (TLS)")), qPrintable(text));

        // A CA file that is not there is named, relative to varnel05.ini.
        ProgramFolder missing(t.options());
        missing.addLogOnKeys(QStringLiteral("SSL=1\r\nSSLCA=certs/ca.pem\r\n"));
        ScriptedDialogs again;
        auto w2 = makeWindow(missing, again);
        QVERIFY(!w2->start());
        // The key holds a relative path, but the message has to show the full one under the
        // program folder, so that the cashier can see where the file was looked for.
        QVERIFY2(again.texts().front().contains(missing.dir.filePath(QStringLiteral("certs/ca.pem"))),
                 qPrintable(again.texts().front()));

        // A value that is no flag is refused, not read as "off".
        ProgramFolder typo(t.options());
        typo.addLogOnKeys(QStringLiteral("SSL=ano\r\n"));
        ScriptedDialogs third;
        auto w3 = makeWindow(typo, third);
        QVERIFY(!w3->start());
        QVERIFY2(third.texts().front().contains(QStringLiteral("SSL")), qPrintable(third.texts().front()));
    }

    // The first server cannot be reached and a second one is named in the Zalozni key. start() has
    // to succeed on the second, and the change of server is told as information, not as an error.
    void anUnreachableServerGivesWayToTheNextAndTheCashierIsToldOnce()
    {
        testsupport::TestDatabase t;
        db::ConnectOptions away = t.options();
        away.port = 1;  // nothing listens there
        ProgramFolder folder(away);
        // The entry has the form host:port and leads to the server that really holds the test
        // database, so a successful start() proves that the second address was used.
        folder.addLogOnKeys(QStringLiteral("Zalozni=127.0.0.1:%1\r\n").arg(t.options().port));
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        // The message may come only when the event loop runs after start() has returned, so the
        // count is polled instead of being read once.
        QTRY_COMPARE(dialogs.texts().size(), 1);
        QCOMPARE(dialogs.texts().front(),
                 QStringLiteral("Databázový server %1:1 není dostupný. Program nyní pracuje se serverem 127.0.0.1:%2.")
                     .arg(QString::fromStdString(away.host))
                     .arg(t.options().port));
        QCOMPARE(dialogs.messages[0].icon, shell::DialogIcon::Information);
        // Events run for another 200 ms to give a repeated message the chance to appear; the count
        // must still be 1 after that.
        QTest::qWait(200);
        QCOMPARE(dialogs.texts().size(), 1);
        w->close();
    }

    // The lines get rising times of today, because the lists are ordered by that time. P1 and P2
    // are receipts, V1 is an expenditure through pohyb "V", and X1 belongs to centre 02 and must
    // appear in none of the lists.
    void startOpensTheListsAtTheirLastRows()
    {
        testsupport::TestDatabase t;
        const QDate today = QDate::currentDate();
        addLine(t.connection(), {.pokdoklad = "P1", .cidok = 1, .datum = QDateTime(today, QTime(8, 0))});
        addLine(t.connection(), {.pokdoklad = "P2", .cidok = 2, .datum = QDateTime(today, QTime(9, 0))});
        addLine(t.connection(), {.pokdoklad = "V1", .cidok = 3, .pohyb = "V", .datum = QDateTime(today, QTime(9, 30))});
        addLine(t.connection(), {.pokdoklad = "X1", .cidok = 4, .centre = "02"});
        // Centre 01 gets one type for receipts and one for expenditures. The third type belongs to
        // centre 02, so it would show up as a second receipt type if the centre were not
        // respected.
        t.connection().execute("insert into pokl_typd (stredisko, typ, zkratka, popis, pokladna, eet) values "
                               "('01','P','PT','Tržba','211','A'),('01','V','VN','Nákup','211','N'),"
                               "('02','P','PX','Jiné','211','N')");
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        QVERIFY(dialogs.messages.empty());
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Varnel05 - pokladna"));
        QCOMPARE(w->workingTable(), QStringLiteral("_pokl03"));
        QCOMPARE(control<QLabel>(*w, "centreLabel")->text(), QStringLiteral("Pokl: 01"));
        QCOMPARE(column(w->rows(shell::List::Receipts), "pokdoklad"), (QStringList{"P1", "P2"}));
        QCOMPARE(column(w->rows(shell::List::Expenditures), "pokdoklad"), QStringList{"V1"});
        // Rows count from zero, so the last row is 1 of two receipts, 0 of one expenditure and 2
        // of the three lines in the selection.
        QCOMPARE(w->currentRow(shell::List::Receipts), 1);
        QCOMPARE(w->currentRow(shell::List::Expenditures), 0);
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"P1", "P2", "V1"}));
        QCOMPARE(w->currentRow(shell::List::Selection), 2);
        // The entry starts with the short code and description, and the other fields follow,
        // separated by semicolons. The 211 and the A come from the insert above; columns it leaves
        // out show as empty fields or as 0.
        QCOMPARE(w->receiptTypes(), QStringList{QStringLiteral("PT Tržba;211;;;;0;;A")});
        QCOMPARE(w->expenditureTypes().size(), 1);
        // The build time shown is the modification time of the program file, so the expected text
        // is computed from the file that ProgramFolder made.
        QCOMPARE(control<QLabel>(*w, "versionLabel")->text(),
                 QStringLiteral("interní název: tilo05\nverze: 0.9.0.0\nsestavení: ") +
                     QFileInfo(folder.programFile).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QVERIFY(!w->splashShowing());
        // The start record was written.
        QCOMPARE(t.connection().query("select count(*) from historiem").next(), true);
    }

    // One receipt in each of two centres makes a wrong centre visible in the lists and in the
    // balance alike: 100 for centre 01, 40 for centre 02, and 140 for centre 00, which takes in
    // both.
    void changingTheCentreSwitchesAllLists()
    {
        testsupport::TestDatabase t;
        addLine(t.connection(), {.pokdoklad = "A1", .cidok = 1, .kc = 100, .centre = "01"});
        addLine(t.connection(), {.pokdoklad = "B1", .cidok = 1, .kc = 40, .centre = "02"});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        QCOMPARE(column(w->rows(shell::List::Receipts), "pokdoklad"), QStringList{"A1"});
        QCOMPARE(control<QLabel>(*w, "balanceLabel")->text(), QStringLiteral("100.00 Kč"));

        // Setting the text alone does not count as leaving the field, so centreEdited() is called
        // by hand to apply it. The next test covers the real change of focus.
        control<QLineEdit>(*w, "centreEdit")->setText(QStringLiteral("00"));
        w->centreEdited();
        QCOMPARE(w->currentCentre(), QStringLiteral("00"));
        QCOMPARE(control<QLabel>(*w, "centreLabel")->text(), QStringLiteral("Pokl: 00"));
        QCOMPARE(column(w->rows(shell::List::Receipts), "pokdoklad"), (QStringList{"A1", "B1"}));
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"A1", "B1"}));
        QCOMPARE(control<QLabel>(*w, "balanceLabel")->text(), QStringLiteral("140.00 Kč"));

        control<QLineEdit>(*w, "centreEdit")->setText(QStringLiteral("2"));  // the field shows two digits
        w->centreEdited();
        QCOMPARE(w->currentCentre(), QStringLiteral("02"));
        QCOMPARE(column(w->rows(shell::List::Receipts), "pokdoklad"), QStringList{"B1"});
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), QStringList{"B1"});
        QCOMPARE(control<QLabel>(*w, "balanceLabel")->text(), QStringLiteral("40.00 Kč"));
        QVERIFY(dialogs.messages.empty());
    }

    // Qt sends a focus-out to the field both when another window comes to the front and when the
    // user tabs away. Only the second may apply the centre, otherwise a half-typed number would
    // take effect on switching programs.
    void centreIsAppliedOnlyWhenTheFocusMovesWithinTheWindow()
    {
        testsupport::TestDatabase t;
        addLine(t.connection(), {.pokdoklad = "A1", .cidok = 1, .centre = "01"});
        addLine(t.connection(), {.pokdoklad = "B1", .cidok = 1, .centre = "02"});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        // A widget that is not visible cannot hold the keyboard focus, so the panel has to be open
        // before setFocus().
        control<shell::SidePanel>(*w, "toolsSidePanel")->setOpen(true);  // the settings page is on the tools panel
        w->activateWindow();
        // Activation is asynchronous, and hasFocus() is true only in the active window, so the
        // test waits here before it relies on the focus.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        control<QLineEdit>(*w, "centreEdit")->setFocus();
        QTRY_VERIFY(control<QLineEdit>(*w, "centreEdit")->hasFocus());
        control<QLineEdit>(*w, "centreEdit")->setText(QStringLiteral("2"));

        // Another program comes to the front and goes again: the field has not been left.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_VERIFY(control<QLineEdit>(*w, "centreEdit")->hasFocus());
        // The field already reads "2", yet the window still works with 01 and shows only A1.
        QCOMPARE(w->currentCentre(), QStringLiteral("01"));
        QCOMPARE(column(w->rows(shell::List::Receipts), "pokdoklad"), QStringList{"A1"});

        // Tab to the next control leaves it.
        QTest::keyClick(control<QLineEdit>(*w, "centreEdit"), Qt::Key_Tab);
        QVERIFY(!control<QLineEdit>(*w, "centreEdit")->hasFocus());
        // There is no waiting between the key and this check, so the centre has to be applied
        // within the focus change itself. The field is also rewritten from "2" to "02".
        QCOMPARE(w->currentCentre(), QStringLiteral("02"));
        QCOMPARE(control<QLineEdit>(*w, "centreEdit")->text(), QStringLiteral("02"));
        QCOMPARE(column(w->rows(shell::List::Receipts), "pokdoklad"), QStringList{"B1"});
        QVERIFY(dialogs.messages.empty());
    }

    // The two buttons choose which date the period applies to. E1 fits by voucher date but is
    // entered too early, E2 is entered in time but dated a day before, and E3 fits both ways, so
    // each button gives a different pair.
    void periodButtons()
    {
        testsupport::TestDatabase t;
        const QDate d(2024, 3, 10);
        // Entered at 06:00 (before timeFrom) but dated inside; entered at 12:00 and dated a day before.
        addLine(t.connection(),
                {.pokdoklad = "E1", .cidok = 1, .kc = 10, .datum = QDateTime(d, QTime(6, 0)), .zedne = d});
        addLine(t.connection(),
                {.pokdoklad = "E2", .cidok = 2, .kc = 20, .datum = QDateTime(d, QTime(12, 0)), .zedne = d.addDays(-1)});
        addLine(t.connection(), {.pokdoklad = "E3",
                                 .cidok = 3,
                                 .kc = 30,
                                 .platba = "KARTOU",
                                 .datum = QDateTime(d, QTime(13, 0)),
                                 .zedne = d});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        control<shell::DateEntry>(*w, "periodFrom")->setDate(d);
        control<shell::DateEntry>(*w, "periodTo")->setDate(d);

        // E1 at 06:00 lies before the lower limit and drops out. The cash total is E2's 20, and
        // E3's 30 was paid by card, so it stands in brackets.
        control<QPushButton>(*w, "byEntryTimeButton")->click();  // entry time, 07:00:00 to 17:00:00
        QCOMPARE(w->periodColumn(), 0);
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"E2", "E3"}));
        QCOMPARE(control<QLabel>(*w, "periodCashLabel")->text(), QStringLiteral("20.00"));
        QCOMPARE(control<QLabel>(*w, "periodCardLabel")->text(), QStringLiteral("(30.00)"));

        // Times no longer matter, so E1 comes in, while E2 drops out for its voucher date. The
        // cash total below is still E2's 20, although E2 is not in the list now.
        control<QPushButton>(*w, "byVoucherDateButton")->click();  // voucher date, no times
        QCOMPARE(w->periodColumn(), 1);
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"E1", "E3"}));
        // The period totals stay on entry time.
        QCOMPARE(control<QLabel>(*w, "periodCashLabel")->text(), QStringLiteral("20.00"));

        // With the lower limit at 05:00, E1's entry at 06:00 falls inside too, and the cash total
        // becomes 10 + 20 = 30.
        control<QTimeEdit>(*w, "timeFromEdit")->setTime(QTime(5, 0));
        control<QPushButton>(*w, "byEntryTimeButton")->click();
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"E1", "E2", "E3"}));
        QCOMPARE(control<QLabel>(*w, "periodCashLabel")->text(), QStringLiteral("30.00"));

        // End before start: the list stays, the period totals fall to zero.
        control<shell::DateEntry>(*w, "periodFrom")->setDate(d.addDays(1));
        control<QPushButton>(*w, "byEntryTimeButton")->click();
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"E1", "E2", "E3"}));
        QCOMPARE(control<QLabel>(*w, "periodCashLabel")->text(), QStringLiteral("0.00"));
        QCOMPARE(control<QLabel>(*w, "periodCardLabel")->text(), QStringLiteral("(0.00)"));
        // The balance is not bound to the period: it still holds the cash lines E1 and E2, 10 + 20
        // = 30, without the card payment.
        QCOMPARE(control<QLabel>(*w, "balanceLabel")->text(), QStringLiteral("30.00 Kč"));
    }

    // T3 is what tells the two period modes apart: its voucher date is inside the period, but its
    // entry at 06:00 is before 07:00. T2 has another type and shows whether the type filter works.
    void typeFilterSwitchesBackToEntryTime()
    {
        testsupport::TestDatabase t;
        const QDate d(2024, 3, 10);
        addLine(t.connection(),
                {.pokdoklad = "T1", .cidok = 1, .typ = "PT", .datum = QDateTime(d, QTime(8, 0)), .zedne = d});
        addLine(t.connection(),
                {.pokdoklad = "T2", .cidok = 2, .typ = "PX", .datum = QDateTime(d, QTime(9, 0)), .zedne = d});
        addLine(t.connection(),
                {.pokdoklad = "T3", .cidok = 3, .typ = "PT", .datum = QDateTime(d, QTime(6, 0)), .zedne = d});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        control<shell::DateEntry>(*w, "periodFrom")->setDate(d);
        control<shell::DateEntry>(*w, "periodTo")->setDate(d);
        control<QPushButton>(*w, "byVoucherDateButton")->click();  // by voucher date: T3 (entered 06:00) is in
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"T1", "T2", "T3"}));
        // The type to filter by comes from the current row, here T1 with type PT. The menu-opening
        // call then puts that type into the action's text, so it has to come before the text is
        // checked.
        control<shell::CashBookView>(*w, "selectionList")->setCurrentRow(0);
        w->selectionMenuOpening();
        QCOMPARE(control<QAction>(*w, "oneTypeAction")->text(), QStringLiteral("jen typ dokladu: PT"));
        w->showOneType();
        QCOMPARE(w->typeFilter(), QStringLiteral("PT"));
        QCOMPARE(w->periodColumn(), 0);
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"),
                 QStringList{"T1"});  // entry time again: T3 drops out
        QVERIFY(control<QAction>(*w, "oneTypeAction")->isChecked());
        w->showAllTypes();
        QVERIFY(w->typeFilter().isEmpty());
        // Clearing the filter brings back T2 but not T3, since the period stays on entry time and
        // does not return to the voucher date chosen earlier.
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), (QStringList{"T1", "T2"}));
    }

    // The lines hold a DIČ, an empty one, and the same DIČ in lower case. This separates three
    // things: cancelling the question, answering it with nothing, and an exact match.
    void dicFilter()
    {
        testsupport::TestDatabase t;
        addLine(t.connection(), {.pokdoklad = "D1", .cidok = 1, .dic = "CZ123"});
        addLine(t.connection(), {.pokdoklad = "D2", .cidok = 2, .dic = ""});
        addLine(t.connection(), {.pokdoklad = "D3", .cidok = 3, .dic = "cz123"});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());

        // A cancelled question is std::nullopt. Triggering a checkable action has already checked
        // it, so the window has to take the check mark back and leave all three lines in the list.
        dialogs.answers = {std::nullopt};  // storno
        control<QAction>(*w, "taxIdFilterAction")->trigger();
        QVERIFY(!control<QAction>(*w, "taxIdFilterAction")->isChecked());
        QCOMPARE(w->rows(shell::List::Selection).rowCount(), 3);
        QCOMPARE(dialogs.inputs.back().prompt, QStringLiteral("Filtr na DIČ:"));

        // An empty answer is not a cancel: it filters for lines without a DIČ, which only D2 is.
        dialogs.answers = {QString()};
        control<QAction>(*w, "taxIdFilterAction")->trigger();
        QVERIFY(control<QAction>(*w, "taxIdFilterAction")->isChecked());
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), QStringList{"D2"});

        control<QAction>(*w, "taxIdFilterAction")->trigger();  // unchecks and shows all
        QVERIFY(!control<QAction>(*w, "taxIdFilterAction")->isChecked());
        QCOMPARE(w->rows(shell::List::Selection).rowCount(), 3);

        dialogs.answers = {QStringLiteral("CZ123")};  // exact, case as typed
        control<QAction>(*w, "taxIdFilterAction")->trigger();
        // D3 differs from the answer only in case and must stay out, so the comparison may not
        // ignore case.
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), QStringList{"D1"});
        control<QPushButton>(*w, "byEntryTimeButton")->click();  // stays through a rebuild
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"), QStringList{"D1"});
    }

    // A click on a column title first sorts by that column and then asks for a text to look for.
    // The voucher numbers are chosen so that "12" stands at the start of some and inside others.
    void sortAndSearch()
    {
        testsupport::TestDatabase t;
        int cidok = 1;
        for (const char *doc : {"0907", "1305", "0120", "1210", "1299", "2012"})
            addLine(t.connection(), {.pokdoklad = doc, .cidok = cidok++, .text = QStringLiteral("x")});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        w->columnTitleClicked(2);  // "Popis": sort, then a cancelled search
        dialogs.answers = {QStringLiteral("12")};
        w->columnTitleClicked(0);
        QCOMPARE(dialogs.inputs.back().prompt, QStringLiteral("Vyhledat - Doklad:"));
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"),
                 (QStringList{"0120", "0907", "1210", "1299", "1305", "2012"}));
        // The search matches the start of the number. In sorted order 0120 comes first and
        // contains "12", but the first number beginning with it is 1210, and that becomes the
        // current row.
        QCOMPARE(w->rows(shell::List::Selection).fieldText(w->currentRow(shell::List::Selection), "pokdoklad"),
                 QStringLiteral("1210"));

        // Row 4 is 1305, away from both ends of the list, so a failed search that moved the
        // current row to the top or bottom would be noticed.
        control<shell::CashBookView>(*w, "selectionList")->setCurrentRow(4);
        dialogs.answers = {QStringLiteral("77")};  // nothing: stays
        w->columnTitleClicked(0);
        QCOMPARE(w->currentRow(shell::List::Selection), 4);

        control<QPushButton>(*w, "byEntryTimeButton")->click();  // the sort outlives a rebuild
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad").first(), QStringLiteral("0120"));
        // The menu-opening call is what brings the actions up to date, so it precedes each check
        // of whether the sort can be cleared. Enabled here means that the sort is still set after
        // the rebuild.
        w->selectionMenuOpening();
        QVERIFY(control<QAction>(*w, "clearSortAction")->isEnabled());
        w->clearSort();
        // For these lines the order without a sort comes out the same as the sorted one, so it is
        // the disabled action below that tells the sort is gone.
        QCOMPARE(column(w->rows(shell::List::Selection), "pokdoklad"),
                 (QStringList{"0120", "0907", "1210", "1299", "1305", "2012"}));
        w->selectionMenuOpening();
        QVERIFY(!control<QAction>(*w, "clearSortAction")->isEnabled());
    }

    // The background changes with the voucher, not with the line: the three lines of voucher 0015
    // share one colour and the single line of 0016 gets the other. Bands alternating by row would
    // give the second line a different colour.
    void rowBandsFollowVouchers()
    {
        testsupport::TestDatabase t;
        for (int cislo = 1; cislo <= 3; ++cislo)
            addLine(t.connection(), {.pokdoklad = "0015", .cidok = 15, .cislo = cislo});
        addLine(t.connection(), {.pokdoklad = "0016", .cidok = 16});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        QCOMPARE(w->rows(shell::List::Selection).rowCount(), 4);
        QStringList bands;
        for (int r = 0; r < 4; ++r)
            bands << w->rows(shell::List::Selection)
                         .data(w->rows(shell::List::Selection).index(r, 2), Qt::BackgroundRole)
                         .value<QColor>()
                         .name();
        QCOMPARE(bands, (QStringList{"#d3e7d3", "#d3e7d3", "#d3e7d3", "#ffffff"}));
        // The side list bands on the panel colour.
        QCOMPARE(w->rows(shell::List::Receipts)
                     .data(w->rows(shell::List::Receipts).index(0, 0), Qt::BackgroundRole)
                     .value<QColor>(),
                 QColor(232, 232, 232));
    }

    // Each row runs balances() once with a database of its own. Cash for centre 01 is 300 - 250 =
    // 50; the 200 paid by card is shown apart, and the 1000 of the second series is left out, as
    // it would otherwise make 1050.
    void balances_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("warned");
        // 01: cash 300 receipt, 250 expenditure, card 200 receipt, second series 1000
        // 02: cash 500 receipt; 03: cash 1 234 567 expenditure
        QTest::newRow("one centre") << "01"
                                    << "50.00 Kč"
                                    << "(kartou 200.00 Kč)" << false;
        // Centre 00 adds up all centres: 50 + 500 - 1 234 567 = -1 234 017. Thousands are
        // separated by spaces, and a balance below zero brings the warning.
        QTest::newRow("all centres") << "00"
                                     << "-1 234 017.00 Kč"
                                     << "(kartou 200.00 Kč)" << true;
        QTest::newRow("negative") << "03"
                                  << "-1 234 567.00 Kč"
                                  << "(kartou 0.00 Kč)" << true;
    }
    // The negative balance is already there at start, but the warning has to wait until the lists
    // are built again by a button. The same steps run for the row without a warning, so a needless
    // one is caught as well.
    void balances()
    {
        QFETCH(QString, centre);
        testsupport::TestDatabase t;
        auto &c = t.connection();
        addLine(c, {.pokdoklad = "A1", .cidok = 1, .kc = 300, .centre = "01"});
        addLine(c, {.pokdoklad = "A2", .cidok = 2, .pohyb = "V", .kc = 250, .centre = "01"});
        addLine(c, {.pokdoklad = "A3", .cidok = 3, .kc = 200, .platba = "KARTOU", .centre = "01"});
        addLine(c, {.pokdoklad = "A4", .cidok = 4, .kc = 1000, .centre = "01", .rada2 = 1});
        addLine(c, {.pokdoklad = "B1", .cidok = 1, .kc = 500, .centre = "02"});
        addLine(c, {.pokdoklad = "C1", .cidok = 1, .pohyb = "V", .kc = 1234567, .centre = "03"});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=" + centre.toUtf8() + "\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        QVERIFY(dialogs.messages.empty());  // never while the splash is up
        QTEST(control<QLabel>(*w, "balanceLabel")->text(), "cash");
        QTEST(control<QLabel>(*w, "cardBalanceLabel")->text(), "card");
        control<QPushButton>(*w, "byEntryTimeButton")->click();
        QFETCH(bool, warned);
        // The comparison works both ways: the warning must appear for a negative balance and must
        // be missing for a positive one.
        QCOMPARE(dialogs.texts().contains(QStringLiteral("POZOR - záporný zůstatek v pokladně!")), warned);
        if (warned) {
            QCOMPARE(dialogs.messages.back().caption, QStringLiteral("Stav pokladny"));
            QCOMPARE(dialogs.messages.back().buttons, (QStringList{"OK", "Zpět"}));
        }
    }

    // The amount column has to grow with its content. The receipts mix a short amount, a negative
    // one and a very long one, while the expenditures start with just 5 and so show the width
    // without any growth.
    void sideListsShowTheWidestAmountWhole()
    {
        testsupport::TestDatabase t;
        addLine(t.connection(), {.pokdoklad = "P1", .cidok = 1, .kc = 100});
        addLine(t.connection(), {.pokdoklad = "P2", .cidok = 2, .kc = -1000});  // a reversal
        addLine(t.connection(), {.pokdoklad = "P3", .cidok = 3, .kc = 88888888});
        addLine(t.connection(), {.pokdoklad = "V1", .cidok = 4, .pohyb = "V", .kc = 5});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        control<shell::SidePanel>(*w, "listsSidePanel")->setOpen(true);
        auto *receipts = control<shell::CashBookView>(*w, "receiptList");
        const int amount = 1;  // "Kč"
        // Qt's own measure of what the rows need, margins and padding included.
        const auto needed = [amount](const QAbstractItemView *list) { return list->sizeHintForColumn(amount); };
        QCOMPARE(w->rows(shell::List::Receipts).rowCount(), 3);
        for (const QString &text : {QStringLiteral("-1000.00"), QStringLiteral("88888888.00")}) {
            // The column must be wider than the bare text, because a cell also needs margins
            // around it. The size hint checked next includes those margins and is the stricter
            // bound.
            QVERIFY2(receipts->columnWidth(amount) > receipts->fontMetrics().horizontalAdvance(text),
                     qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(receipts->columnWidth(amount))));
        }
        QVERIFY2(receipts->columnWidth(amount) >= needed(receipts),
                 qPrintable(QStringLiteral("%1 < %2").arg(receipts->columnWidth(amount)).arg(needed(receipts))));
        // Small amounts keep the designed width; a new line that needs more gets it.
        auto *expenditures = control<shell::CashBookView>(*w, "expenditureList");
        // The 5.00 fits into the designed 45 pixels, so the column must not have been changed.
        // This is also the starting point for the growth checked below.
        QCOMPARE(expenditures->columnWidth(amount), 45);
        addLine(t.connection(), {.pokdoklad = "V2", .cidok = 5, .pohyb = "V", .kc = 1234567.5});
        // The line was written straight into the database, so the list knows nothing of it until
        // it is refreshed; the refresh has to fit the column width as well.
        w->refreshList(shell::List::Expenditures);
        QVERIFY(expenditures->columnWidth(amount) >= needed(expenditures));
        QVERIFY(expenditures->columnWidth(amount) > expenditures->fontMetrics().horizontalAdvance("1234567.50"));
    }

    // Positions read after start() could come from a later layout pass and hide a wrong first
    // picture. An event filter therefore records them at the moment the show event arrives.
    void bottomPanelIsLaidOutBeforeTheWindowShows()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        // Where the buttons stand at the moment the window is shown (under the splash).
        struct AtShow : QObject {
            QWidget *panel = nullptr;
            QMap<QString, QRect> seen;
            // The -1 means that nothing has been recorded yet. The filter tests it so that only
            // the first show event counts, and it stays -1 if the window is never shown.
            int panelWidth = -1, windowWidth = -1;
            // An event filter sees the event before the window does. It returns false so that the
            // window is still shown as usual.
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Show && panelWidth < 0) {
                    windowWidth = static_cast<QWidget *>(o)->width();
                    panelWidth = panel->width();
                    for (const char *name : {"manualButton", "printSelectionButton", "newVoucherButton",
                                             "printVoucherButton", "quitButton"})
                        seen[QString::fromLatin1(name)] = control<QWidget>(*panel, name)->geometry();
                }
                return false;
            }
        } atShow;
        atShow.panel = control<QWidget>(*w, "bottomPanel");
        // start() is what shows the window, so the filter has to be in place before it. The filter
        // object is declared after the window and is gone before the window is destroyed.
        w->installEventFilter(&atShow);
        QVERIFY(w->start());
        w->removeEventFilter(&atShow);
        QCOMPARE(atShow.panelWidth, atShow.windowWidth);
        // Positions are counted from the right edge: the last button starts 89 pixels from it, and
        // the two before it stand 85 pixels further left each. In a panel 700 wide that gives x =
        // 611, 526 and 441.
        QCOMPARE(atShow.seen["quitButton"].x(), atShow.panelWidth - 89);
        QCOMPARE(atShow.seen["printVoucherButton"].x(), atShow.seen["quitButton"].x() - 85);
        QCOMPARE(atShow.seen["newVoucherButton"].x(), atShow.seen["printVoucherButton"].x() - 85);
        // Left to right, none over another, all inside the panel.
        const QStringList order{"manualButton", "printSelectionButton", "newVoucherButton", "printVoucherButton",
                                "quitButton"};
        for (int i = 0; i < order.size(); ++i) {
            const QRect r = atShow.seen[order[i]];
            // QRect::right() is the last pixel inside the rectangle, not the one after it, so it
            // has to be strictly less than the panel's width.
            QVERIFY2(r.left() >= 0 && r.right() < atShow.panelWidth, qPrintable(order[i]));
            if (i > 0)
                QVERIFY2(atShow.seen[order[i - 1]].right() < r.left(), qPrintable(order[i]));
        }
    }

    // The same folder is used by two windows in turn, which stands for a restart. The first one
    // ends through "Konec" and saves; in the second the file is also read in mid-session, where
    // unsaved changes must not be found.
    void settingsSurviveARestartAndNotACrash()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        ScriptedDialogs dialogs;
        {
            auto w = makeWindow(folder, dialogs);
            QVERIFY(w->start());
            QVERIFY(!QFile::exists(folder.settingsFile()));  // nothing written before the close
            control<QLineEdit>(*w, "firmEdit")->setText(QStringLiteral("Pekárna Šťastný s.r.o."));
            control<QLineEdit>(*w, "centreEdit")->setText(QStringLiteral("01"));
            control<QPlainTextEdit>(*w, "moreTextEdit")->setPlainText(QStringLiteral("provozovna Brno\nIČZ 123"));
            control<QCheckBox>(*w, "showPanelsBox")->setChecked(true);
            control<QTimeEdit>(*w, "timeFromEdit")->setTime(QTime(6, 30, 0));
            control<QPushButton>(*w, "quitButton")->click();  // "Konec"
            QVERIFY(!w->connection().isOpen());
        }
        // Qt reports the owner's rights twice, once as owner and once as user, and the mask drops
        // the owner bits. What is left must be reading and writing for the user alone, with
        // nothing for the group or others.
        QCOMPARE(QFile::permissions(folder.settingsFile()) & 0x0777, QFile::ReadUser | QFile::WriteUser);
        {
            auto w = makeWindow(folder, dialogs);
            QVERIFY(w->start());
            QCOMPARE(control<QLineEdit>(*w, "firmEdit")->text(), QStringLiteral("Pekárna Šťastný s.r.o."));
            QCOMPARE(w->currentCentre(), QStringLiteral("01"));
            QCOMPARE(control<QPlainTextEdit>(*w, "moreTextEdit")->toPlainText(),
                     QStringLiteral("provozovna Brno\nIČZ 123"));
            QVERIFY(control<QCheckBox>(*w, "showPanelsBox")->isChecked());
            // The box ticked in the first session acts here: the side panel with the lists is open
            // straight after the start.
            QVERIFY(control<shell::SidePanel>(*w, "listsSidePanel")->isOpen());
            QCOMPARE(control<QTimeEdit>(*w, "timeFromEdit")->time(), QTime(6, 30, 0));
            QVERIFY(!control<QLineEdit>(*w, "workstationEdit")->isEnabled());  // locked again at every start
            // These two changes stay in the window until it closes. The memo goes from two lines
            // to one, which matters for the last check of the test.
            control<QLineEdit>(*w, "firmEdit")->setText(QStringLiteral("jiná"));
            control<QPlainTextEdit>(*w, "moreTextEdit")->setPlainText(QStringLiteral("jeden"));
            // A crash: the file still holds what the previous end saved.
            const ini::IniFile f = ini::IniFile::load(QFile::encodeName(folder.settingsFile()).toStdString());
            QCOMPARE(QString::fromStdString(f.value("TForm1", "fir_Text", "")),
                     QStringLiteral("Pekárna Šťastný s.r.o."));
            w->close();
        }
        const ini::IniFile f = ini::IniFile::load(QFile::encodeName(folder.settingsFile()).toStdString());
        // The first session saved two memo lines and this one saves one. If the section were only
        // written over, the old second line would remain as Item1 beside a count of 1.
        QCOMPARE(f.value("TForm1.suiMemo3_Lines", "Count", ""), std::string("1"));
        QVERIFY(!f.hasKey("TForm1.suiMemo3_Lines", "Item1"));  // emptied before writing
    }

    // An INI value ends with its line, so a line break inside a field could not be stored as one
    // value. The break is therefore removed on pasting, and CR and LF together become one space,
    // not two.
    void pastedLineBreaksDoNotStopTheSave()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        QGuiApplication::clipboard()->setText(QStringLiteral("Nádražní 12\r\nBrno"));
        for (QLineEdit *field : {control<QLineEdit>(*w, "issuedByEdit"), control<QLineEdit>(*w, "firmEdit"),
                                 control<QLineEdit>(*w, "streetEdit"), control<QLineEdit>(*w, "townEdit")}) {
            // With the whole text selected, pasting replaces what the field held, so the result
            // does not depend on its earlier content.
            field->selectAll();
            field->paste();
            QCOMPARE(field->text(), QStringLiteral("Nádražní 12 Brno"));
        }
        w->close();
        QVERIFY(dialogs.messages.empty());
        const ini::IniFile f = ini::IniFile::load(QFile::encodeName(folder.settingsFile()).toStdString());
        // The keys belong to the four fields above in the same order, and the text read back from
        // the file must match what the fields showed.
        for (const char *key : {"vys_Text", "fir_Text", "uli_Text", "pos_Text"})
            QCOMPARE(QString::fromStdString(f.value("TForm1", key, "")), QStringLiteral("Nádražní 12 Brno"));
    }

    // Goes through both answers to a failed save: staying in the program, mending the cause and
    // saving after all, and then ending without saving. The messages are never cleared, so their
    // count also shows when nothing was asked.
    void aFailedSaveIsShownAndTheUserMayStay()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        control<QLineEdit>(*w, "firmEdit")->setText(QStringLiteral("Pekárna"));
        // Something stands where the file goes, so it cannot be written.
        QVERIFY(QDir().mkdir(folder.settingsFile()));

        // Answers count from 1 in the order of the message's buttons, so 2 is the second one,
        // "Zpět".
        dialogs.buttons = {2};  // "Zpět"
        control<QPushButton>(*w, "quitButton")->click();
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        const shell::MessageRequest &m = dialogs.messages.front();
        QVERIFY2(m.text.startsWith(QStringLiteral("Nastavení programu se nepodařilo uložit:\n")), qPrintable(m.text));
        QVERIFY2(m.text.contains(folder.settingsFile()), qPrintable(m.text));
        QVERIFY(m.text.endsWith(QStringLiteral("\n\nUkončit program bez uložení nastavení?")));
        QCOMPARE(m.buttons, (QStringList{"OK", "Zpět"}));
        QVERIFY(w->isVisible());
        // Going back has to leave a working program: the database connection may not be closed
        // before the save has succeeded or the user has agreed to end without it.
        QVERIFY(w->connection().isOpen());

        // Mended, the next "Konec" saves what the session changed.
        QVERIFY(QDir().rmdir(folder.settingsFile()));
        control<QPushButton>(*w, "quitButton")->click();
        QVERIFY(!w->isVisible());
        // The count is still the 1 from the first try, so the second save went through without a
        // question.
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        const ini::IniFile f = ini::IniFile::load(QFile::encodeName(folder.settingsFile()).toStdString());
        QCOMPARE(QString::fromStdString(f.value("TForm1", "fir_Text", "")), QStringLiteral("Pekárna"));

        // "OK" ends without the settings, and nothing asks again.
        auto again = makeWindow(folder, dialogs);
        QVERIFY(again->start());
        // The settings file saved above has to go before a directory can take its name.
        QVERIFY(QFile::remove(folder.settingsFile()) && QDir().mkdir(folder.settingsFile()));
        control<QPushButton>(*again, "quitButton")->click();
        QVERIFY(!again->isVisible());
        // Destroying the window must not try to save once more. The count below is 2: one message
        // from the first window and one from this one.
        again.reset();
        QCOMPARE(dialogs.messages.size(), std::size_t(2));
        // QDir::rmdir removes only an empty directory, so this also shows that nothing was written
        // into it.
        QVERIFY(QDir().rmdir(folder.settingsFile()));
    }

    // Every byte is compared, so the order of the keys, the line endings, the text encoding and
    // the form of each number have to survive reading and writing.
    void settingsFileIsWrittenBackByteForByte()
    {
        // A settings file as the program wrote it, every key set: started and
        // ended, the program writes the very same bytes again.
        QFile fixture(QStringLiteral(POKLADNA_SOURCE_DIR "/tests/fixtures/tilo05.INI"));
        // The file is opened without the Text flag, so Qt does not convert line endings and the
        // comparison sees them as they are on disk.
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray written = fixture.readAll();
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        folder.writeSettings(written);
        ScriptedDialogs dialogs;
        {
            auto w = makeWindow(folder, dialogs);
            QVERIFY(w->start());
            w->close();
        }
        QVERIFY(dialogs.messages.empty());
        QFile again(folder.settingsFile());
        QVERIFY(again.open(QIODevice::ReadOnly));
        const QByteArray rewritten = again.readAll();
        QVERIFY2(rewritten == written, rewritten.constData());
    }

    // The count promises two billion memo lines while only Item0 exists, and the stored position
    // lies far outside any usual screen. The window has to start, show the one line there is and
    // place itself where it can be seen.
    void damagedSettingsStillStart()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        // Saved on a screen that is gone, and a memo count far beyond the memo.
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\nNormPos=-20000,-20000,-18680,-19288\r\n"
                             "[TForm1.suiMemo3_Lines]\r\nCount=2000000000\r\nItem0=provozovna Brno\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        QCOMPARE(control<QPlainTextEdit>(*w, "moreTextEdit")->toPlainText(), QStringLiteral("provozovna Brno"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.intersects(w->geometry()), qPrintable(QStringLiteral("%1,%2").arg(w->x()).arg(w->y())));
        // Touching the screen is not enough: a window whose top lies above the screen could not be
        // caught by its title bar, so the top edge is checked on its own.
        QVERIFY(w->geometry().top() >= screen.top());
    }

    // Despite the name, the voucher is opened here through the side list's menu command. The lines
    // of voucher 0021 go in with cislo 3, 2, 1 and amounts 30, 20, 10, so the expected 10, 20, 30
    // shows an order by cislo and not by insertion.
    void doubleClickShowsTheVoucherAndFillsTheWorkingTable()
    {
        testsupport::TestDatabase t;
        for (int cislo = 3; cislo >= 1; --cislo)
            addLine(t.connection(), {.pokdoklad = "0021", .cidok = 21, .cislo = cislo, .kc = 10.0 * cislo});
        addLine(t.connection(), {.pokdoklad = "0022", .cidok = 22});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        // The start value is no view state, so the test also fails if the signal below is never
        // sent.
        int tagWhileShown = -1;
        // The lambda runs while the signal is being sent and so catches the view state during the
        // showing; once chooseVoucher() has returned, the state is 0 again.
        QObject::connect(&w->actions(), &shell::RegisterActions::showStoredLine,
                         [&] { tagWhileShown = w->viewState(); });
        control<shell::CashBookView>(*w, "receiptList")->setCurrentRow(1);  // a line of 0021
        // The id is taken before the voucher is opened, since this very line is expected in the
        // working table afterwards.
        const qint64 id = w->rows(shell::List::Receipts).fieldInt(1, "id");
        // chooseVoucher() takes no argument; the window learns from this call which side list the
        // command is meant for, so the call has to come first.
        w->sideMenuOpening(control<shell::CashBookView>(*w, "receiptList"));  // the receipts' menu
        w->chooseVoucher();
        QCOMPARE(tagWhileShown, 2);
        QCOMPARE(w->viewState(), 0);
        QCOMPARE(column(w->rows(shell::List::Selection), "kc"), (QStringList{"10", "20", "30"}));
        db::ResultSet r = t.connection().query("select id from `_pokl03`");
        // The selection shows all three lines of the voucher, but the working table holds just the
        // one that was chosen.
        QCOMPARE(r.rowCount(), std::size_t(1));
        r.next();
        QCOMPARE(r.toInt("id"), id);
        QCOMPARE(w->currentRow(shell::List::Receipts), 1);
    }

    void aboutTabsShowTheServerAndTheSystem()
    {
        testsupport::TestDatabase t;
        t.connection().execute("set session sql_mode = ''");
        addLine(t.connection(), {.pokdoklad = "A1", .cidok = 1});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());

        w->aboutTabClick(1);
        const QStringList db = control<QPlainTextEdit>(*w, "databaseInfo")->toPlainText().split('\n');
        // value() returns an empty string for an index past the end, so a text that is too short
        // fails the comparison instead of stopping the program.
        QCOMPARE(db.value(0), QStringLiteral("Verze:"));
        QVERIFY(db.value(1).startsWith(QStringLiteral("   10.")));
        QVERIFY(db.contains(QStringLiteral("Data:")));
        QVERIFY(std::any_of(db.begin(), db.end(), [](const QString &l) { return l.startsWith("Připoj.: "); }));
        const auto tables = db.indexOf(QStringLiteral("Tabulky:"));
        QVERIFY(tables > 0);
        // The search starts at the heading of the tables, so the same word further up in the text
        // cannot be taken for the table's entry. The two lines after it hold the row count, 1 for
        // the line added above, and the free space.
        const auto pokladna = db.indexOf(QStringLiteral("POKLADNA"), tables);
        QVERIFY(pokladna > tables);
        QCOMPARE(db.value(pokladna + 1), QStringLiteral("   1 řád."));
        QVERIFY(db.value(pokladna + 2).endsWith(QStringLiteral(" vol.")));

        w->aboutTabClick(2);
        const QStringList sys = control<QPlainTextEdit>(*w, "systemInfo")->toPlainText().split('\n');
        // Headings and values stand at fixed lines, and values are indented by three spaces, so
        // the checks go by line number.
        QCOMPARE(sys.value(0), QStringLiteral("Označení:"));
        QCOMPARE(sys.value(2), QStringLiteral("Uživatel:"));
        QCOMPARE(sys.value(4), QStringLiteral("Paměť:"));
        // mid(3) skips the indent. toULongLong() gives 0 for text that is not a number, so one
        // check covers both a missing and an unreadable memory size.
        QVERIFY2(sys.value(5).mid(3).toULongLong() > 0, qPrintable(sys.value(5)));
        QVERIFY2(sys.value(6).endsWith(QStringLiteral(" % obs.")), qPrintable(sys.value(6)));
        QCOMPARE(sys.value(10), QStringLiteral("Procesor:"));
        // The processor text is exactly 12 characters long after its indent of three.
        QCOMPARE(sys.value(11).size(), 3 + 12);
        QCOMPARE(sys.value(13), QStringLiteral("   (Unknown)"));  // Linux keeps no registered owner
        QVERIFY(dialogs.messages.empty());
    }

    // The chord comes from the settings file, and each press turns the lock of all three fields
    // over together. The lambda below reads the controls anew at each call, so one comparison
    // shows the state after each step.
    void adminShortcutTogglesTheLockedSettingsOnlyInTheActiveWindow()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\nAdminHotKey=Ctrl+Alt+K\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        const auto locked = [&] {
            return QList<bool>{control<QLineEdit>(*w, "workstationEdit")->isEnabled(),
                               control<QCheckBox>(*w, "centralBox")->isEnabled(),
                               control<QSpinBox>(*w, "registerIdBox")->isEnabled()};
        };
        QCOMPARE(locked(), (QList<bool>{false, false, false}));

        // The shortcut works only in the active window, and activation takes time, so the test
        // waits before it sends the first key.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(locked(), (QList<bool>{true, true, true}));
        QTest::keyClick(w.get(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);  // not the chord set here
        QCOMPARE(locked(), (QList<bool>{true, true, true}));
        QTest::keyClick(w.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(locked(), (QList<bool>{false, false, false}));

        // Another window in front: the chord does nothing.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The handler is called directly, as a key press would go to the window in front. The
        // fields are locked at this point, so a toggle would show as three times true.
        w->adminHotKeyPressed();
        QCOMPARE(locked(), (QList<bool>{false, false, false}));
    }
};

// The macro supplies main() with the application object and runs the slots in the order they are
// declared. The moc file is included after it because a class with Q_OBJECT defined in a .cpp file
// needs its generated code compiled where the class is visible.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
