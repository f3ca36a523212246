// The entry window driven through its controls, against a real database and,
// for EET, the real regpost and eet-sim.

#include "entry/voucherentrywindow.h"
#include "entrydb.h"
#include "entrywindow.h"
#include "printing/voucher.h"
#include "shell/widgets.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace entry;
using namespace entry_test;

namespace {

// Fixture for the tests below: it holds the context, the scripted dialogs and, for EET, the sender
// folder. A test opens a window with newVoucher or activeVoucher, drives its controls, then
// compares the dialog texts, the window's result and the rows of the working table, pokladna and
// eet. The windows of one test share ctx and dialogs, so a test that loops over cases has to clear
// the recorded messages itself.
class EntryWindow : public EntryDb {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the connection handed to the context below is taken
        // from it.
        EntryDb::SetUp();
        // Every box of the window carries its caption.
        dialogs.onMessage = [](const shell::MessageRequest &m) { EXPECT_EQ(m.caption, "Zápis dokladu"); };
        ctx.connection = &c();
        ctx.workingTable = kW;
        // The tests pick types by position, so the order counts: 0 is P1 (21 %), 1 the EET type, 2
        // the type of 15 %, 3 a type with no rate code, whose rate can be typed. The text before
        // the first semicolon is what the type box shows.
        ctx.receiptTypes = {"P1 Tržba;211;601;343;548;V;;N", "E1 Tržba EET;211;602;343;548;V;;A",
                            "P2 Tržba snížená;211;604;343;548;N;;N", "P3 Ostatní;211;605;343;548;;;N"};
        // Position 0 splits VAT; position 1 carries DP1 and does not, which
        // ExpenditureBeyondTheBalanceIsRefused relies on.
        ctx.expenditureTypes = {"V1 Nákup;211;501;343;548;V;;N", "V2 Poplatek;211;538;;548;V;DP1;N"};
        ctx.vys = "Novák";
        ctx.idnt = "9";
        ctx.cst = "01";
        ctx.currentCentre = "01";
        // A folder that is deleted with the fixture. EnterMovesToTheNextInputField puts
        // seznamic.txt here, and installSender points programDir at the sender's folder instead.
        ctx.programDir = dir.path();
        ctx.settingsFile = dir.filePath("tilo05.INI");
    }

    // What "Nový doklad" does before it shows the window.
    std::unique_ptr<VoucherEntryWindow> newVoucher(double balance = 0)
    {
        // Made anew for each window: EscAndCloseAreStorno saves a line in both of its cases and
        // still finds one line with an amount each time.
        createWorkingTableForNewVoucher(c(), kW, ctx.cst, QDate::currentDate());
        // ctx outlives the windows of a test, so the line number has to be put back to 1 for each
        // of them.
        ctx.currentLine = 1;
        auto w = std::make_unique<VoucherEntryWindow>(ctx);
        // Set before the window is shown, so that its questions are answered by the script and no
        // real box waits for a user.
        w->setDialogs(&dialogs);
        w->enteringNew = 1;
        // The window starts as an expenditure. A test of a receipt sets movementBox to 0 first and
        // typeBox after it, since the list of types depends on the movement.
        w->fillTypes(ctx.expenditureTypes);
        // The balance limits expenditures only: receipts commit with the default 0, while a test
        // that stores an expenditure has to pass enough to cover it.
        w->balanceBefore = balance;
        w->show();
        return w;
    }

    // A shown window that has the keyboard, as the cashier's window has.
    std::unique_ptr<VoucherEntryWindow> activeVoucher(double balance = 0)
    {
        auto w = newVoucher(balance);
        w->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and enter() would have no
        // widget to send its key to.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    // Enter pressed where the focus is; the widget that has it afterwards.
    static QWidget *enter()
    {
        // Some widget must have the focus already. Events are processed before the focus is read
        // again, so a move of the focus that was only queued is seen too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }

    // regpost beside the program, its regpost.ini and pokl_eet pointing at url;
    // the hand-off runs with EET on.
    void installSender(const std::string &url, const std::string &caFile = {})
    {
        // A second call within one test replaces the folder of the first, as
        // UnregisteredEetReceiptIsStoredWithoutFik does for each case.
        sender = std::make_unique<regpost_test::RegpostFolder>();
        // The sender gets the database of the test itself, so the rows it writes to eet can be
        // read through c().
        writeSenderIni(sender->ini(), database.options(), caFile);
        insertPoklEet(c(), url);
        ctx.programDir = QString::fromStdString(sender->binary().parent_path().string());
        ctx.eetActive = true;
    }

    QTemporaryDir dir;
    // Changes for a single test, such as viewMode or another list of types, are made here before
    // the window is built from it.
    EntryContext ctx;
    // Records the messages shown and answers them; buttons holds the answers to give, where 2
    // stands for "storno".
    testsupport::ScriptedDialogs dialogs;
    // Null until installSender is called; a member, so that the folder with the sender is still
    // there when a later click in the test starts the hand-off.
    std::unique_ptr<regpost_test::RegpostFolder> sender;
};

// A voucher takes three lines: the first two saves leave the window open on the next line, the
// third goes on to the commit question by itself. Each line is 100 at 21 %, so 21 of VAT and 121
// in total.
TEST_F(EntryWindow, ThirdLineCommitsWithoutPrenest)
{
    auto w = newVoucher();
    EXPECT_EQ(w->windowTitle(), "Detail dokladu");
    EXPECT_FALSE(w->commitButton->isEnabled()) << "Přenést waits for the first line";
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        if (i == 1)
            typeReceipt(*w, 0, "100");
        else {
            // Movement and type are not chosen again; they carry over from the first line, which
            // the P and P1 of all three stored rows confirm.
            w->descriptionEdit->setText("Tržba");
            w->baseEdit->setText("100");
            // setText moves no focus, so the handler for leaving the base is called directly; it
            // computes the VAT and the total.
            w->baseLeft();
        }
        EXPECT_EQ(w->totalEdit->text(), "121.00");
        EXPECT_EQ(w->roundingLabel->text(), "0.00");
        w->saveLineButton->click();
        if (i < 3) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->commitButton->isEnabled());
            EXPECT_FALSE(w->movementBox->isEnabled()) << "the movement is the voucher's";
            EXPECT_EQ(w->lineNumberEdit->text(), QString::number(i + 1));
            // The number belongs to the voucher and not to the line: it is the same after the
            // first and the second save.
            EXPECT_EQ(w->voucherNumberEdit->text(), QDate::currentDate().toString("yyyy") + "901001");
        }
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), 1);
    // One question for each line and a single one for the commit, though "Přenést" was not
    // clicked.
    EXPECT_EQ(dialogs.texts(), QStringList({kSaveLineQuestion, kSaveLineQuestion, kSaveLineQuestion, kCommitQuestion}));
    auto r = c().query("select cislo, pohyb, typ, kc, dph, cidok, vystavil, ucet2 from pokladna order by cislo");
    // An assertion that stops the test, since the loop below would pass without a single check if
    // there were no rows.
    ASSERT_EQ(r.rowCount(), 3u);
    while (r.next()) {
        EXPECT_EQ(r.text("pohyb"), "P");
        EXPECT_EQ(r.text("typ"), "P1");
        EXPECT_EQ(r.toDouble("kc"), 121);
        EXPECT_EQ(r.toInt("dph"), 21) << "rate code V of the type in the list of today";
        EXPECT_EQ(r.toInt("cidok"), 1);
        EXPECT_EQ(r.text("vystavil"), "Novák");
        EXPECT_EQ(r.text("ucet2"), "601");
    }
}

// Two ways for a line to stay unwritten: an amount that is not in whole crowns is refused
// outright, and a correct line is declined at the question. Both leave the window open and the
// working table without an amount.
TEST_F(EntryWindow, RefusalsShowTheirTextAndKeepTheLine)
{
    auto w = newVoucher();
    // 100.41 at 21 % gives 21.09 of VAT, together exactly 121.50. Base, VAT and total therefore
    // agree, and only the halers are left to object to.
    typeReceipt(*w, 0, "100.41");
    w->totalEdit->setText("121.50");
    w->vatLeft();  // the amount is typed over the computed one
    // Typed a second time because leaving the VAT computes the total again and rounds it to whole
    // crowns.
    w->totalEdit->setText("121.50");
    w->saveLineButton->click();
    EXPECT_EQ(dialogs.texts(), QStringList({"Doklad jen na celé Kč!"}));
    EXPECT_EQ(dialogs.icons().value(0), shell::DialogIcon::Stop);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0) << "nothing saved";

    // "storno" to the question saves nothing either.
    dialogs.messages.clear();
    w->baseEdit->setText("100");
    // The old VAT and total are cleared before baseLeft computes them from the new base; the line
    // is in whole crowns again and gets as far as the question.
    w->vatEdit->setText("0");
    w->totalEdit->setText("0");
    w->baseLeft();
    dialogs.buttons = {2};
    w->saveLineButton->click();
    EXPECT_EQ(dialogs.texts(), QStringList({kSaveLineQuestion}));
    EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0);
}

// Storno after a saved line ends with result 7, where a stored voucher gives 1, and leaves
// pokladna empty.
TEST_F(EntryWindow, StornoStoresNothing)
{
    auto w = newVoucher();
    typeReceipt(*w, 0, "100");
    w->saveLineButton->click();
    // Drops the question about the line, so that the check below sees only what Storno says.
    dialogs.messages.clear();
    w->cancelEntryButton->click();
    EXPECT_EQ(dialogs.texts(), QStringList({"Žádný nový doklad v pokladně!"}));
    EXPECT_EQ(dialogs.icons().value(0), shell::DialogIcon::Warning);
    EXPECT_EQ(w->result(), 7);
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
    EXPECT_EQ(count("select count(*) from _pokl03"), 2) << "the saved line stays in the working table";
}

// The balance is checked at the commit and not when the line is saved. With 400 in the cash box an
// expenditure of 500 is refused; with 500 it passes, since a balance of exactly 0 is still
// allowed.
TEST_F(EntryWindow, ExpenditureBeyondTheBalanceIsRefused)
{
    auto w = newVoucher(400);
    w->typeBox->setCurrentIndex(1);  // "kod DP": no VAT split, base and rate locked
    EXPECT_FALSE(w->baseEdit->isEnabled());
    EXPECT_FALSE(w->rateBox->isEnabled());
    w->descriptionEdit->setText("Poplatek");
    w->totalEdit->setText("500");
    // With no VAT to split off, the whole amount becomes the base: 500.00 and 0.00.
    w->totalLeft();
    EXPECT_EQ(w->baseEdit->text(), "500.00");
    EXPECT_EQ(w->vatEdit->text(), "0.00");
    w->saveLineButton->click();
    w->commitButton->click();
    // Only the last text is compared, because the question about the line came before it.
    EXPECT_EQ(dialogs.texts().last(), "Doklad nelze uložit, minusový stav!");
    EXPECT_TRUE(w->isVisible());
    // The line is already in the working table, so once the balance is high enough the commit
    // alone is repeated.
    w->balanceBefore = 500;
    w->commitButton->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("select count(*) from pokladna where kc = 500 and pohyb = 'V'"), 1);
}

TEST_F(EntryWindow, KeysAndViewMode)
{
    auto w = newVoucher();
    // Makes the window the active one for Qt, so that setFocus below takes effect and
    // focusWidget() has something to return.
    QApplication::setActiveWindow(w.get());
    w->totalEdit->setFocus();
    w->totalEdit->clear();
    QTest::keyClicks(w->totalEdit, "12");
    // The comma of the numeric keypad has to arrive in the field as a decimal point.
    QTest::keyClick(w->totalEdit, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClicks(w->totalEdit, "5");
    EXPECT_EQ(w->totalEdit->text(), "12.5");
    QWidget *before = QApplication::focusWidget();
    QTest::keyClick(w->totalEdit, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), before) << "Enter moves on";
    // Closes the window directly and so passes by the message that the Storno button would show.
    w->done(7);

    // A stored line shown: nothing can be written.
    c().execute("update _pokl03 set pohyb = 'V', typ = 'V1', dph = 21, zaok = 0.4, kc = 121");
    ctx.viewMode = true;
    // Built after viewMode is set and without fillTypes: the window finds movement, type, rate and
    // rounding in the stored row by itself.
    VoucherEntryWindow view(ctx);
    view.setDialogs(&dialogs);
    dialogs.messages.clear();
    view.show();
    EXPECT_FALSE(view.saveLineButton->isEnabled());
    EXPECT_FALSE(view.typeBox->isEnabled());
    EXPECT_EQ(view.typeBox->currentText(), "V1 Nákup");
    EXPECT_EQ(view.rateBox->currentText(), "21");
    EXPECT_EQ(view.roundingLabel->text(), "0.40");
    EXPECT_TRUE(view.taxIdEdit->isVisibleTo(&view)) << "an expenditure with VAT shows its DIČ";
    // Folding and unfolding again brings the panel back to where it was; Zapsat must not come back
    // enabled on the way.
    view.panelToggle->toggle();
    view.panelToggle->toggle();
    EXPECT_FALSE(view.saveLineButton->isEnabled()) << "expanding does not enable Zapsat in view mode";
    // When only viewing, Storno closes without a word, while for a new voucher it reports that
    // none was stored.
    view.cancelEntryButton->click();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(view.result(), 7);
}

// A line is written at the rate it shows: whatever changes the rate (the
// type, the date's rate list, the rate typed) computes its VAT again.
TEST_F(EntryWindow, NewRateRecomputesTheVatOfTheStoredLine)
{
    // One way of changing the rate after the amounts are in, with the rate and amounts that must
    // then be stored.
    struct Case {
        const char *name;
        int type;                                          // receipt type before the change
        bool amountFirst;                                  // the amount typed, not the base
        std::function<void(VoucherEntryWindow &)> change;  // what changes the rate
        int dph;
        double zakl, dan, kc;
    };
    // What was typed stays and the rest follows the new rate. A base of 100 at 15 % gives 15 and
    // 115. If the amount was typed, it stays 100 and is split anew: 100 / 1.15 is a base of 86.96,
    // which leaves 13.04 of VAT. The typed rate uses type 3, the one without a rate code.
    const Case cases[] = {
        {"type of 21 % to one of 15 %", 0, false, [](VoucherEntryWindow &w) { w.typeBox->setCurrentIndex(2); }, 15, 100,
         15, 115},
        {"date back in 2012: 20 %", 0, false,
         [](VoucherEntryWindow &w) {
             w.voucherDate->setText("15.06.2012");
             w.dateLeft();
         },
         20, 100, 20, 120},
        {"rate typed", 3, false, [](VoucherEntryWindow &w) { w.rateBox->setEditText("10"); }, 10, 100, 10, 110},
        {"amount split again", 0, true, [](VoucherEntryWindow &w) { w.typeBox->setCurrentIndex(2); }, 15, 86.96, 13.04,
         100},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto w = newVoucher();
        w->movementBox->setCurrentIndex(0);
        w->typeBox->setCurrentIndex(k.type);
        w->descriptionEdit->setText("Tržba");
        if (k.amountFirst) {
            w->totalEdit->setText("100");
            w->totalLeft();
        } else {
            w->baseEdit->setText("100");
            w->baseLeft();
        }
        k.change(*w);
        // Checked before the save, so the new rate must already show on the screen and not appear
        // only when the line is written.
        EXPECT_EQ(w->rateBox->currentText(), QString::number(k.dph));
        EXPECT_EQ(w->roundingLabel->text(), "0.00");
        w->saveLineButton->click();
        // Read from the working table, because a single line that is not EET does not commit by
        // itself.
        auto r = c().query("select dph, zakl, dan, kc, zaok from _pokl03 where cislo = 1");
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.toInt("dph"), k.dph);
        EXPECT_DOUBLE_EQ(r.toDouble("zakl"), k.zakl);
        EXPECT_DOUBLE_EQ(r.toDouble("dan"), k.dan);
        EXPECT_DOUBLE_EQ(r.toDouble("kc"), k.kc);
        EXPECT_DOUBLE_EQ(r.toDouble("zaok"), 0);
        w->done(7);
    }
}

// "Ze dne" is the date typed, with dots or without, however the field was
// entered; anything else is refused and the line is not written.
TEST_F(EntryWindow, TypedDateIsThatDateOrRefused)
{
    // One typed text, the side from which the field is entered, and the date expected from it.
    struct Case {
        const char *name;
        Qt::Key key;  // Enter from the type (forwards) or Shift+Tab from the number (backwards)
        const char *typed;
        QDate date;  // invalid: refused
    };
    const Case cases[] = {
        {"forwards, with dots", Qt::Key_Return, "01.01.2027", QDate(2027, 1, 1)},
        {"backwards, without dots", Qt::Key_Backtab, "30122025", QDate(2025, 12, 30)},
        {"forwards, one digit day and month", Qt::Key_Return, "5.3.2017", QDate(2017, 3, 5)},
        {"forwards, blanks after the dots", Qt::Key_Return, "1. 1. 2027", QDate(2027, 1, 1)},
        {"backwards, blanks after the dots", Qt::Key_Backtab, "24. 12. 2026", QDate(2026, 12, 24)},
        {"no such day", Qt::Key_Return, "31022025", QDate()},
        {"too few digits", Qt::Key_Backtab, "3012202", QDate()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dialogs.messages.clear();
        auto w = activeVoucher();
        w->movementBox->setCurrentIndex(0);  // a receipt: no DIČ between the type and the number
        // The neighbour from which one key leads into the date: the type box before it, or the
        // variable symbol after it.
        QWidget *start = k.key == Qt::Key_Return ? static_cast<QWidget *>(w->typeBox)
                                                 : static_cast<QWidget *>(w->variableSymbolEdit);
        start->setFocus();
        if (k.key == Qt::Key_Return)
            QTest::keyClick(start, Qt::Key_Return);
        else
            QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
        // Stops here if the focus went elsewhere, because the date would otherwise be typed into
        // another field.
        ASSERT_EQ(QApplication::focusWidget(), w->voucherDate);
        // Nothing is selected or cleared first: whatever the field held must give way to the typed
        // text alone, whichever way the focus came in.
        QTest::keyClicks(w->voucherDate, k.typed);
        enter();
        if (k.date.isValid()) {
            EXPECT_TRUE(dialogs.texts().isEmpty());
            EXPECT_EQ(w->voucherDate->date(), k.date);
            EXPECT_EQ(w->voucherDate->text(), k.date.toString("dd.MM.yyyy"));
            // Enter goes forward even when the field was entered backwards.
            EXPECT_EQ(QApplication::focusWidget(), w->variableSymbolEdit);
        } else {
            EXPECT_EQ(dialogs.texts(), QStringList({kBadDate.arg(k.typed)}));
            EXPECT_EQ(QApplication::focusWidget(), w->voucherDate) << "the date is mended where it is";
            // The rest of the line is filled in properly, so the date is the only thing left for
            // Zapsat to refuse.
            w->descriptionEdit->setText("Tržba");
            w->baseEdit->setText("100");
            w->baseLeft();
            dialogs.messages.clear();
            w->saveLineButton->click();
            EXPECT_EQ(dialogs.texts(), QStringList({kBadDate.arg(k.typed)}));
            EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0);
        }
        w->done(7);
    }
}

// Amounts typed with a decimal comma count as typed and show with ".";
// what is no number is refused where it was typed.
TEST_F(EntryWindow, AmountsTakeTheDecimalComma)
{
    // An amount typed into one field, named by the object name of its widget, and what the three
    // amount fields show after Enter.
    struct Case {
        const char *name;
        const char *field;
        const char *typed;
        const char *base, *vat, *amount;  // after Enter; nullptr: refused
    };
    // The total is rounded to whole crowns: 99.99 at 21 % gives 21.00, together 120.99, shown as
    // 121.00. A typed amount of 100 is split into 82.64 and 17.36. A VAT of 20.60 with no base
    // gives 21.00. Blanks may separate thousands, but "1 00" has only two digits after the blank
    // and is refused.
    const Case cases[] = {
        {"base", "baseEdit", "99,99", "99.99", "21.00", "121.00"},
        {"amount", "totalEdit", "100,00", "82.64", "17.36", "100.00"},
        {"VAT", "vatEdit", "20,6", "0.00", "20.60", "21.00"},
        {"base, thousands set apart", "baseEdit", "1 200,00", "1200.00", "252.00", "1452.00"},
        {"amount, no-break blank", "totalEdit", "1\u00A0210", "1000.00", "210.00", "1210.00"},
        {"base not a number", "baseEdit", "12a", nullptr, nullptr, nullptr},
        {"amount, thousands misgrouped", "totalEdit", "1 00", nullptr, nullptr, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dialogs.messages.clear();
        auto w = activeVoucher();
        // Gives a receipt at 21 % with zero amounts, so the figures after Enter come from the
        // typed field alone.
        typeReceipt(*w, 0, "0");
        auto *field = w->findChild<QLineEdit *>(k.field);
        // A wrong name in the table would give null here, so the case stops before the pointer is
        // used.
        ASSERT_TRUE(field);
        field->setFocus();
        // The typed text has to replace the zero in the field, not be added to it.
        field->selectAll();
        QTest::keyClicks(field, k.typed);
        enter();
        if (k.base) {
            EXPECT_TRUE(dialogs.texts().isEmpty());
            EXPECT_EQ(w->baseEdit->text(), k.base);
            EXPECT_EQ(w->vatEdit->text(), k.vat);
            EXPECT_EQ(w->totalEdit->text(), k.amount);
        } else {
            EXPECT_EQ(dialogs.texts(), QStringList({kNotAnAmount.arg(k.typed)}));
            EXPECT_EQ(QApplication::focusWidget(), field);
            dialogs.messages.clear();
            // click() does not move the focus, so the check must come from the save itself and not
            // from leaving the field.
            w->saveLineButton->click();
            EXPECT_EQ(dialogs.texts(), QStringList({kNotAnAmount.arg(k.typed)})) << "not written as 0";
            EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0);
        }
        w->done(7);
    }
}

// A line carries no amount that EET, the cash book or the print cannot
// hold: a typed one is refused where it was typed, one computed from the
// base when the line is written; nothing reaches the working table, pokladna
// or eet.
TEST_F(EntryWindow, AmountBeyondTheLimitIsRefusedBeforeTheCommit)
{
    // An amount too large, the moment it is refused, the message, and the field that gets the
    // focus when the line is written.
    struct Case {
        const char *name;
        int movement, type;
        const char *field, *typed;
        bool refusedOnEnter;  // else on "Zapsat"
        QString message;
        const char *focus;
    };
    // The first base is itself within 99 999 999.99, so Enter accepts it; with 21 % VAT the total
    // comes to 120 999 998.79, rounded to 120 999 999, and is refused on Zapsat. The other three
    // are beyond the limit as typed. The refund shows that the limit holds for negative amounts as
    // well.
    const Case cases[] = {
        {"EET sale, base 99 999 999 at 21 %", 0, 1, "baseEdit", "99 999 999", false,
         amountOutOfRange("Celkem Kč", 120999999), "totalEdit"},
        {"expenditure of 99 999 999 999", 1, 0, "totalEdit", "99 999 999 999", true,
         amountOutOfRange("Celkem Kč", 99999999999), "totalEdit"},
        {"VAT typed", 0, 0, "vatEdit", "100000000", true, amountOutOfRange("DPH", 100000000), "vatEdit"},
        {"refund beyond", 0, 3, "baseEdit", "-100 000 000", true, amountOutOfRange("Celkem základ DPH", -100000000),
         "baseEdit"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dialogs.messages.clear();
        // More than the largest expenditure in the table, so a low balance cannot be the reason
        // for a refusal.
        auto w = activeVoucher(1e12);
        w->movementBox->setCurrentIndex(k.movement);
        w->typeBox->setCurrentIndex(k.type);
        w->descriptionEdit->setText("Velký doklad");
        auto *field = w->findChild<QLineEdit *>(k.field);
        ASSERT_TRUE(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, k.typed);
        enter();
        if (k.refusedOnEnter) {
            EXPECT_EQ(dialogs.texts(), QStringList({k.message}));
            EXPECT_EQ(QApplication::focusWidget(), field) << "mended where it was typed";
            dialogs.messages.clear();
        } else {
            EXPECT_TRUE(dialogs.texts().isEmpty());
        }
        w->saveLineButton->click();
        EXPECT_EQ(dialogs.texts(), QStringList({k.message})) << "refused again when the line is written";
        // The focus goes to the field whose amount is too large, which need not be the one typed
        // in: in the first case the base was typed, but the total is at fault.
        EXPECT_EQ(QApplication::focusWidget(), w->findChild<QWidget *>(k.focus));
        EXPECT_TRUE(dialogs.texts().value(0).contains("nejvýše 99 999 999,99 Kč"));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0);
        EXPECT_EQ(count("select count(*) from pokladna"), 0);
        EXPECT_EQ(count("select count(*) from eet"), 0);
        w->done(7);
    }
}

// Enter moves to the next input field; a button is pressed only by Enter
// on that very button.
TEST_F(EntryWindow, EnterMovesToTheNextInputField)
{
    // A movement, the field in which Enter is pressed, and the field that must have the focus
    // afterwards, both given by object name.
    struct Case {
        const char *name;
        int movement;  // 0 receipt, 1 expenditure
        const char *from, *to;
    };
    const Case cases[] = {
        {"variable symbol to the description, not to its copy button", 0, "variableSymbolEdit", "descriptionEdit"},
        {"DIČ to the variable symbol, not to its copy button", 1, "taxIdEdit", "variableSymbolEdit"},
        {"date to DIČ on an expenditure", 1, "voucherDate", "taxIdEdit"},
        {"date to the variable symbol on a receipt", 0, "voucherDate", "variableSymbolEdit"},
        {"identification to the base, not to the list button", 1, "partyEdit", "baseEdit"},
        {"movement to the type", 1, "movementBox", "typeBox"},
        {"base past the locked rate to the VAT", 0, "baseEdit", "vatEdit"},
        {"amount to Zapsat, which it does not press", 0, "totalEdit", "saveLineButton"},
    };
    QFile seznam(dir.filePath("seznamic.txt"));  // so that the "?" button shows
    // Must succeed, as the case with the "?" button would otherwise pass without that button being
    // there to skip.
    ASSERT_TRUE(seznam.open(QIODevice::WriteOnly));
    seznam.write("CZ1;Firma\r\n");
    seznam.close();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dialogs.messages.clear();
        auto w = activeVoucher();
        // The movement decides whether DIČ is shown, and with it where Enter leads from the date.
        w->movementBox->setCurrentIndex(k.movement);
        w->typeBox->setCurrentIndex(0);
        auto *from = w->findChild<QWidget *>(k.from);
        auto *to = w->findChild<QWidget *>(k.to);
        ASSERT_TRUE(from && to);
        from->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), from);
        QWidget *reached = enter();
        // enter() returns null if no widget has the focus, so the name is read only when there is
        // one.
        EXPECT_EQ(reached, to) << (reached ? reached->objectName().toStdString() : "nothing");
        EXPECT_TRUE(dialogs.texts().isEmpty()) << "no button was pressed";
        EXPECT_TRUE(w->isVisible());
        w->done(7);
    }
}

// Counterpart of EnterMovesToTheNextInputField: here the focus is on the button itself. The
// question after Zapsat is answered with storno, so the line stays unwritten and the window is
// still open for the second half.
TEST_F(EntryWindow, EnterOnAButtonPressesThatButton)
{
    auto w = activeVoucher();
    typeReceipt(*w, 0, "100");
    w->saveLineButton->setFocus();
    dialogs.buttons = {2};  // "storno" to the question
    enter();
    EXPECT_EQ(dialogs.texts(), QStringList({kSaveLineQuestion})) << "Enter on Zapsat writes the line";

    dialogs.messages.clear();
    w->cancelEntryButton->setFocus();
    enter();
    EXPECT_EQ(dialogs.texts(), QStringList({kNoNewVoucher})) << "Enter on Storno is Storno";
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), 7);
    EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0);
}

// The "←" of DIČ copies on the first click, also when the click takes the
// focus from the type box (whose exit applies the type again).
TEST_F(EntryWindow, DicCopyButtonCopiesOnTheFirstClick)
{
    auto w = activeVoucher(1000);
    // No movement is chosen, since a new window already starts as an expenditure.
    w->typeBox->setCurrentIndex(0);  // V1, rate code V: DIČ shown
    w->taxIdEdit->setText("CZ12345678");
    w->descriptionEdit->setText("Nákup");
    w->baseEdit->setText("100");
    w->baseLeft();
    w->saveLineButton->click();
    ASSERT_EQ(w->lineNumberEdit->text(), "2");
    ASSERT_EQ(QApplication::focusWidget(), w->typeBox) << "the next line starts at the type";
    EXPECT_EQ(w->taxIdEdit->text(), "");
    ASSERT_TRUE(w->copyTaxIdButton->isVisible());
    // Through the window, as the windowing system delivers a click.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                      w->copyTaxIdButton->mapTo(w.get(), w->copyTaxIdButton->rect().center()));
    EXPECT_EQ(w->taxIdEdit->text(), "CZ12345678");
}

// Esc and the window's close button leave as "Storno" does: the cashier is
// told that no voucher was stored.
TEST_F(EntryWindow, EscAndCloseAreStorno)
{
    // The two ways of leaving, each as a function, so that both run through the same checks.
    const struct {
        const char *name;
        std::function<void(VoucherEntryWindow &)> leave;
    } cases[] = {
        {"Esc", [](VoucherEntryWindow &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"close button", [](VoucherEntryWindow &w) { w.close(); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        auto w = activeVoucher();
        typeReceipt(*w, 0, "100");
        // One line is saved first, to show that leaving keeps it in the working table but brings
        // nothing into pokladna.
        w->saveLineButton->click();
        dialogs.messages.clear();
        // Puts the focus in an input field, so Esc has to work from there too.
        w->descriptionEdit->setFocus();
        k.leave(*w);
        EXPECT_EQ(dialogs.texts(), QStringList({kNoNewVoucher}));
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), 7);
        EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 1) << "the line stays in the working table";
        EXPECT_EQ(count("select count(*) from pokladna"), 0);
    }
}

// "Kalkulačka" opens the calculator in a dialog of its own; nothing of it
// reaches the line.
TEST_F(EntryWindow, KalkulackaOpensTheCalculatorAndTakesNothingOver)
{
    // The click on "Kalkulačka" does not return until the dialog is closed, so a timer set up
    // beforehand works the calculator from inside it: it types 5*3, reads 15.00 and closes the
    // dialog.
    auto w = newVoucher();
    typeReceipt(*w, 0, "100");
    QString title, result;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null until the dialog is up; the timer then simply tries again after 10 ms.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the keys are sent, so that the handler cannot start again while it is
        // still at work.
        poll.stop();
        title = modal->windowTitle();
        if (auto *calculator = modal->findChild<shell::Calculator *>()) {
            QTest::keyClicks(calculator, "5*3");
            QTest::keyClick(calculator, Qt::Key_Return);
            result = calculator->display()->text();
        }
        // Closed even if no calculator was found in it; the checks below then fail, but the test
        // does not hang.
        modal->close();
    });
    // Must run before the click, because the next line is reached only after the dialog has gone.
    poll.start();
    w->calculatorButton->click();
    EXPECT_EQ(title, "Kalkulačka");
    EXPECT_EQ(result, "15.00");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->totalEdit->text(), "121.00");
    EXPECT_EQ(w->baseEdit->text(), "100.00");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EntryWindow, RateTextIsKeptBetweenRuns)
{
    {
        // The inner block destroys the first window before the second is built, as between two
        // runs of the program.
        auto w = newVoucher();
        w->rateBox->setEditText("10");
        w->done(7);
    }
    // Neither shown nor given its types: the text must be back as soon as the window is
    // constructed.
    VoucherEntryWindow again(ctx);
    EXPECT_EQ(again.rateBox->currentText(), "10");
}

// A single EET line is a whole voucher: one click on Zapsat saves it, registers the sale through
// regpost and commits. The sale in eet and the row in pokladna must then carry the same codes.
TEST_F(EntryWindow, EetReceiptIsRegisteredOnZapsat)
{
    eetsim_test::EetSim sim;
    installSender(sim.url(), sim.caFile());

    auto w = newVoucher();
    typeEetReceipt(*w);
    EXPECT_EQ(w->rateBox->currentText(), "21");
    w->saveLineButton->click();
    EXPECT_FALSE(w->isVisible()) << "an EET line commits at once";
    EXPECT_EQ(w->result(), 1);

    auto e = c().query("select * from eet");
    ASSERT_TRUE(e.next());
    const std::string year = QDate::currentDate().toString("yyyy").toStdString();
    // The receipt is registered under the voucher's own number.
    EXPECT_EQ(e.text("uctenka_cislo"), year + "901001");
    EXPECT_EQ(e.text("celk_trzba"), "121.00");
    EXPECT_EQ(e.text("zakl_dan1"), "100.00");
    EXPECT_EQ(e.text("dan1"), "21.00");
    auto p = c().query("select * from pokladna");
    ASSERT_TRUE(p.next());
    // Checked before the comparison, since two empty codes would also be equal.
    EXPECT_FALSE(p.text("fik").empty());
    EXPECT_EQ(p.text("fik"), e.text("fik"));
    EXPECT_EQ(p.text("pkp"), e.text("pkp"));
    EXPECT_EQ(p.text("bkp"), e.text("bkp"));
    EXPECT_EQ(p.text("provoz"), "11");
    EXPECT_EQ(p.text("kasa"), "K1");
    EXPECT_EQ(p.text("eet"), "A");
}

// An EET receipt that EET does not register is stored all the same, with
// no FIK; only a sale that reached the sender waits for the re-send.
TEST_F(EntryWindow, UnregisteredEetReceiptIsStoredWithoutFik)
{
    // One reason why a sale is not registered, with the extra messages it brings and the number of
    // sales left waiting.
    struct Case {
        const char *name;
        bool identification;   // a pokl_eet row for the centre
        QStringList messages;  // after the two questions
        int pending;           // sales of eet without a FIK
    };
    // With the service down the sender has already put the sale into eet, so one row waits without
    // a FIK and the cashier sees no extra message. With no identification the sale does not get
    // into eet at all, hence 0 and a message.
    const Case cases[] = {
        {"service down", true, {}, 1},
        {"no pokl_eet row", false, {kNoEetIdentification}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Both cases share one database, so the rows of the first must go before those of the
        // second are counted.
        c().execute("delete from pokladna");
        c().execute("delete from eet");
        c().execute("delete from pokl_eet");
        // Also inserts the pokl_eet row, which the second case takes away again just below.
        installSender(deadServiceUrl());
        if (!k.identification)
            c().execute("delete from pokl_eet");
        dialogs.messages.clear();

        auto w = newVoucher();
        typeEetReceipt(*w);
        w->saveLineButton->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), 1);
        EXPECT_EQ(dialogs.texts(), QStringList({kSaveLineQuestion, kCommitQuestion}) + k.messages);
        EXPECT_EQ(count("select count(*) from pokladna where eet = 'A' and kc = 121 and (fik is null or fik = '')"), 1);
        EXPECT_EQ(count("select count(*) from eet where fik is null"), k.pending);
    }
}

// A sender that fails before the sale is in eet (here it cannot reach the
// database) would leave a voucher that nothing ever registers: the cashier
// is told why, nothing is stored, and the voucher stays in the window to be
// written again once the sender works.
TEST_F(EntryWindow, FailedHandOffIsReportedAndStoresNothing)
{
    eetsim_test::EetSim sim;
    installSender(sim.url(), sim.caFile());
    db::ConnectOptions away = database.options();
    // Only the port differs from the working settings; nothing listens there, so the sender cannot
    // connect to the database.
    away.port = static_cast<unsigned>(eetsim_test::unusedPort());
    // Replaces the good settings just written by installSender; the rest of the sender's folder
    // stays as it is.
    writeSenderIni(sender->ini(), away, sim.caFile());

    auto w = newVoucher();
    typeEetReceipt(*w);
    w->saveLineButton->click();
    const QStringList texts = dialogs.texts();
    // Stops the test unless there are exactly three texts, as the third is read by its position
    // below.
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.mid(0, 2), QStringList({kSaveLineQuestion, kCommitQuestion}));
    EXPECT_TRUE(texts.at(2).startsWith(kSaleNotQueued)) << texts.at(2).toStdString();
    EXPECT_TRUE(texts.at(2).contains("kód 1")) << "how the sender ended: " << texts.at(2).toStdString();
    // Skipped for an empty password, because every string contains the empty string and the check
    // would fail without cause.
    if (!away.password.empty()) {
        EXPECT_FALSE(texts.at(2).contains(QString::fromStdString(away.password))) << "no password in a message";
    }
    EXPECT_EQ(dialogs.icons().value(2), shell::DialogIcon::Stop);
    EXPECT_TRUE(w->isVisible()) << "the voucher is not done";
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
    EXPECT_EQ(count("select count(*) from eet"), 0);
    // The line keeps its amount and its EET mark, which is why a second click on Zapsat is enough
    // later on.
    EXPECT_EQ(count("select count(*) from _pokl03 where kc = 121 and eet = 'A'"), 1) << "kept for another try";

    // The sender works again: writing the line again registers and stores it.
    writeSenderIni(sender->ini(), database.options(), sim.caFile());
    dialogs.messages.clear();
    // No field is typed again; the same window asks both questions once more and this time ends
    // with result 1.
    w->saveLineButton->click();
    EXPECT_EQ(dialogs.texts(), QStringList({kSaveLineQuestion, kCommitQuestion}));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), 1);
    EXPECT_EQ(count("select count(*) from eet where fik is not null"), 1);
    EXPECT_EQ(count("select count(*) from pokladna where kc = 121 and fik is not null and fik <> ''"), 1);
}

// Litres go with every fuel type ("PH…"), whatever its rate class: they are
// stored with the line and printed on the voucher. Another type stores none.
TEST_F(EntryWindow, FuelLineCarriesItsLitres)
{
    // Set before a window is opened, as newVoucher fills the type box from this list. Position 0
    // is the only type that is not fuel; the other five differ in rate class or DP code.
    ctx.expenditureTypes = {"V1 Nákup;211;501;343;548;V;;N",          "PH Pohonné hmoty;211;501;343;548;V;;N",
                            "PH2 Nafta snížená;211;501;343;548;S;;N", "PH3 Benzín bez DPH;211;501;343;548;0;;N",
                            "PH4 PHM poplatek;211;501;;548;N;DP1;N",  "PH5 Olej;211;501;343;548;;;N"};
    // A type by its position in the list above, and whether litres belong to it.
    struct Case {
        const char *name;
        int type;
        bool litres;
    };
    const Case cases[] = {
        {"rate class V", 1, true}, {"rate class S", 2, true},  {"rate class 0", 3, true},
        {"kod DP", 4, true},       {"no rate class", 5, true}, {"not a fuel type", 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Leaves only the voucher of this case in pokladna, so the query below needs no condition.
        c().execute("delete from pokladna");
        dialogs.messages.clear();
        auto w = activeVoucher(1e6);
        w->typeBox->setFocus();  // leaving the movement selects the first type
        w->typeBox->setCurrentIndex(k.type);
        // isVisibleTo asks whether the widget would show with its window, whatever the state of
        // the window itself.
        EXPECT_EQ(w->litresLabel->isVisibleTo(w.get()), k.litres);
        EXPECT_EQ(w->litresEdit->isVisibleTo(w.get()), k.litres);
        if (k.litres) {
            w->litresEdit->setFocus();
            w->litresEdit->selectAll();
            QTest::keyClicks(w->litresEdit, "42,5");
            enter();
        } else {
            w->litresEdit->setText("42.5");  // left from a fuel type chosen before
        }
        w->descriptionEdit->setText("Tankování");
        w->totalEdit->setText("1 210");
        w->totalLeft();
        w->saveLineButton->click();
        // One line that is not EET leaves the window open after Zapsat, so the commit needs its
        // own click.
        w->commitButton->click();
        ASSERT_FALSE(w->isVisible()) << dialogs.texts().join(" | ").toStdString();
        auto r = c().query("select pokdoklad, phm from pokladna");
        ASSERT_TRUE(r.next());
        EXPECT_DOUBLE_EQ(r.toDouble("phm"), k.litres ? 42.5 : 0);

        // The voucher is read back from the database by its number, so the print is checked
        // against what was stored and not against the window.
        const auto lines = printing::readVoucher(c(), QString::fromStdString(r.text("pokdoklad")));
        printing::VoucherPrint print;
        print.lines = lines;
        const printing::Report report = printing::voucherReport(print);
        // Searches the items of all pages for the litres. Either decimal sign is accepted, and a
        // type that is not fuel must print none.
        bool printed = false;
        for (const auto &page : report.pages)
            for (const auto &item : page.items)
                printed = printed || item.text.contains(QRegularExpression("\\(PHM: 42[.,]5 ltr\\.\\)"));
        EXPECT_EQ(printed, k.litres);
    }
}

// The window opens where it opened before, as large as before: centred on
// the main window, whatever rows, size or place the last voucher left.
TEST_F(EntryWindow, OpensAtTheSameGeometryEachTime)
{
    QWidget main;
    main.setGeometry(120, 80, 1320, 712);
    main.show();
    // Done here by hand because newVoucher gives its window no parent, and this test needs one to
    // centre on.
    createWorkingTableForNewVoucher(c(), kW, ctx.cst, QDate::currentDate());
    // One window object is opened three times, so whatever an earlier opening left behind is still
    // in it.
    VoucherEntryWindow w(ctx, &main);
    w.setDialogs(&dialogs);
    // Opens the window, notes its place at once, then lets meanwhile disturb it and closes it. The
    // rectangle returned is where the window opened, before the disturbance; its effect shows only
    // at the next call.
    auto open = [&](const std::function<void()> &meanwhile) {
        w.fillTypes(ctx.expenditureTypes);
        w.show();
        QApplication::processEvents();
        const QRect at = w.geometry();
        meanwhile();
        w.done(7);
        QApplication::processEvents();
        return at;
    };
    const QRect first = open([&] {
        w.movementBox->setCurrentIndex(0);  // a receipt: no DIČ row
    });
    EXPECT_LE((first.center() - main.geometry().center()).manhattanLength(), 40) << "centred, give or take its frame";
    EXPECT_GE(first.height(), w.minimumSizeHint().height());
    // Compares the opening after the receipt without its DIČ row. Its own changes (rows shown,
    // panel folded, window moved and enlarged) are put to the test by the third opening below.
    const QRect second = open([&] {
        w.movementBox->setCurrentIndex(1);  // an expenditure shows DIČ and the "?"
        w.typeBox->setCurrentIndex(0);
        w.panelToggle->toggle();  // folded
        w.move(10, 10);
        w.resize(first.size() + QSize(200, 150));
    });
    EXPECT_EQ(second, first);
    // Opens once more after the move and the resize, and changes nothing itself.
    EXPECT_EQ(open([] {}), first);
}

}  // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, which is when Qt chooses its platform; the tests
    // then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before the first widget and stay until the tests have run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
