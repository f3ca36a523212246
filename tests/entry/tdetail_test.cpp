// The entry window driven through its controls, against a real database and,
// for EET, the real regpost and eet-sim.

#include "entry/tdetail.h"
#include "entrydb.h"
#include "entrywindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace entry;
using namespace entry_test;

namespace {

// Stands in for the message boxes so that a test can click through without a person. The text and
// icon of a message are recorded in the order shown, and the reply comes from the front of
// answers. With answers empty the reply is true, so a test queues a reply only when it wants a
// refusal.
class ScriptedDialogs : public Dialogs {
public:
    bool show(const QString &caption, DialogIcon icon, DialogButtons buttons, const QString &text) override
    {
        EXPECT_EQ(caption, "Zápis dokladu");
        shown << text;
        icons << icon;
        Q_UNUSED(buttons);
        // takeFirst uses the reply up: a single false refuses one question and the next one is
        // answered with yes again.
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    QStringList shown;
    QList<DialogIcon> icons;
    QList<bool> answers;
};

// A new fixture object is built for each test, so changes a test makes to ctx, such as viewMode or
// aktivniEet, do not reach the next one. They must be made before the window that is to see them
// is constructed.
class EntryWindow : public EntryDb {
protected:
    void SetUp() override
    {
        EntryDb::SetUp();
        ctx.connection = &c();
        ctx.pracovnitab = kW;
        // Fields are split by semicolons: code with name, four accounts, rate code, a "kod DP"
        // that may be empty, and the EET flag. P1 thus books to 211, 601, 343 and 548 at rate V
        // outside EET, and E1 differs in its second account and the final A.
        ctx.typyP = {"P1 Tržba;211;601;343;548;V;;N", "E1 Tržba EET;211;602;343;548;V;;A"};
        // V2 has an empty third account and the code DP1, which makes it the entry for a payment
        // without a VAT split.
        ctx.typyV = {"V1 Nákup;211;501;343;548;V;;N", "V2 Poplatek;211;538;;548;V;DP1;N"};
        ctx.vys = "Novák";
        ctx.idnt = "9";
        ctx.cst = "01";
        ctx.aktstredisko = "01";
        ctx.programDir = dir.path();
        // The path lies in the temporary directory of this test, so a settings file written there
        // is gone with the fixture.
        ctx.settingsFile = dir.filePath("tilo05.INI");
    }

    // What "Nový doklad" does before it shows the window.
    std::unique_ptr<Tdetail> newVoucher(double balance = 0)
    {
        // The working table has to hold its first line before the window is shown, because the
        // window edits that line, number 1 in aktradek.
        prepareWorkingTable(c(), kW, ctx.cst, QDate::currentDate());
        ctx.aktradek = 1;
        auto w = std::make_unique<Tdetail>(ctx);
        w->setDialogs(&dialogs);
        w->Tag = 1;
        // The window opens on the expenditure types. A test that picks an index in suiDBComboBox1
        // straight away therefore picks from typyV.
        w->fillTypes(ctx.typyV);
        // The balance is what an expenditure is checked against at the commit. The default 0 is
        // enough for receipts, while a test of expenditures passes its own.
        w->stavkasy = balance;
        w->show();
        return w;
    }

    // regpost beside the program, its regpost.ini and pokl_eet pointing at url;
    // the hand-off runs with EET on.
    void installSender(const std::string &url, const std::string &caFile = {})
    {
        // A second call replaces the folder of the first, so programDir has to be set again below
        // to the folder that now exists.
        sender = std::make_unique<regpost_test::RegpostFolder>();
        // The sender gets the options of the test database, so the sales it writes to eet can be
        // read back through c().
        writeSenderIni(sender->ini(), database.options(), caFile);
        insertPoklEet(c(), url);
        ctx.programDir = QString::fromStdString(sender->binary().parent_path().string());
        ctx.aktivniEet = true;
    }

    QTemporaryDir dir;
    EntryContext ctx;
    // The window holds a pointer to this object, so it must outlive the window. Windows are locals
    // of the test bodies and are destroyed before the fixture.
    ScriptedDialogs dialogs;
    std::unique_ptr<regpost_test::RegpostFolder> sender;
};

// Saving the third line asks the commit question as well and closes the window, without a click on
// suiButton4.
TEST_F(EntryWindow, ThirdLineCommitsWithoutPrenest)
{
    auto w = newVoucher();
    EXPECT_EQ(w->windowTitle(), "Detail dokladu");
    EXPECT_FALSE(w->suiButton4->isEnabled()) << "Přenést waits for the first line";
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        if (i == 1)
            typeReceipt(*w, 0, "100");
        else {
            w->suiDBEdit9->setText("Tržba");
            w->suiDBEdit3->setText("100");
            // setText moves no focus, so the exit handler is called by hand to compute the rest:
            // base 100 at 21 % gives tax 21, total 121.00 and rounding 0.00.
            w->suiDBEdit3Exit();
        }
        EXPECT_EQ(w->suiDBEdit15->text(), "121.00");
        EXPECT_EQ(w->zaok->text(), "0.00");
        w->suiButton1->click();
        if (i < 3) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->suiButton4->isEnabled());
            EXPECT_FALSE(w->suiDBComboBox2->isEnabled()) << "the movement is the voucher's";
            EXPECT_EQ(w->suiDBEdit2->text(), QString::number(i + 1));
            // The number is the year, the identifier 9, the centre 01 and the sequence within the
            // year as 001. It stays the same on the second and third line, since they belong to
            // one voucher.
            EXPECT_EQ(w->suiDBEdit1->text(), QDate::currentDate().toString("yyyy") + "901001");
        }
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), 1);
    // One question per saved line, then a single one for the commit after the third. The order
    // matters, as the list is compared whole.
    EXPECT_EQ(dialogs.shown, QStringList({kSaveLineQuestion, kSaveLineQuestion, kSaveLineQuestion, kCommitQuestion}));
    auto r = c().query("select cislo, pohyb, typ, kc, dph, cidok, vystavil, ucet2 from pokladna order by cislo");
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

TEST_F(EntryWindow, RefusalsShowTheirTextAndKeepTheLine)
{
    auto w = newVoucher();
    // Base 100.41 at 21 % comes to 121.4961, so a total with hellers such as 121.50 is a natural
    // result here and not only a typing error.
    typeReceipt(*w, 0, "100.41");
    w->suiDBEdit15->setText("121.50");
    w->suiDBEdit4Exit();  // the amount is typed over the computed one
    // Set again because the exit handler just called may have rewritten the total. At the click
    // the field must hold 121.50, which is not a whole amount in crowns.
    w->suiDBEdit15->setText("121.50");
    w->suiButton1->click();
    EXPECT_EQ(dialogs.shown, QStringList({"Doklad jen na celé Kč!"}));
    EXPECT_EQ(dialogs.icons.value(0), DialogIcon::Stop);
    EXPECT_TRUE(w->isVisible());
    // The table already holds the empty first line, so only rows with an amount count as saved.
    EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0) << "nothing saved";

    // "storno" to the question saves nothing either.
    dialogs.shown.clear();
    w->suiDBEdit3->setText("100");
    // Tax and total are zeroed so that leaving the base field computes them afresh. The amount is
    // then whole, and the click gets as far as the question.
    w->suiDBEdit4->setText("0");
    w->suiDBEdit15->setText("0");
    w->suiDBEdit3Exit();
    dialogs.answers = {false};
    w->suiButton1->click();
    EXPECT_EQ(dialogs.shown, QStringList({kSaveLineQuestion}));
    EXPECT_EQ(count("select count(*) from _pokl03 where kc <> 0"), 0);
}

TEST_F(EntryWindow, StornoStoresNothing)
{
    auto w = newVoucher();
    typeReceipt(*w, 0, "100");
    w->suiButton1->click();
    // Drops the save question of the first line, so that the list below holds only what the cancel
    // shows.
    dialogs.shown.clear();
    dialogs.icons.clear();
    w->suiButton3->click();
    EXPECT_EQ(dialogs.shown, QStringList({"Žádný nový doklad v pokladně!"}));
    EXPECT_EQ(dialogs.icons.value(0), DialogIcon::Warning);
    // The window ends with 7 when it is left without a stored voucher and with 1 after a commit.
    EXPECT_EQ(w->result(), 7);
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
    // Two rows: the saved line and the empty next line prepared after it.
    EXPECT_EQ(count("select count(*) from _pokl03"), 2) << "the saved line stays in the working table";
}

TEST_F(EntryWindow, ExpenditureBeyondTheBalanceIsRefused)
{
    auto w = newVoucher(400);
    w->suiDBComboBox1->setCurrentIndex(1);  // "kod DP": no VAT split, base and rate locked
    EXPECT_FALSE(w->suiDBEdit3->isEnabled());
    EXPECT_FALSE(w->suinumberedit1->isEnabled());
    w->suiDBEdit9->setText("Poplatek");
    w->suiDBEdit15->setText("500");
    w->suiDBEdit15Exit();
    // Without a VAT split the whole total goes to the base and the tax is 0.
    EXPECT_EQ(w->suiDBEdit3->text(), "500.00");
    EXPECT_EQ(w->suiDBEdit4->text(), "0.00");
    w->suiButton1->click();
    // The line itself was saved without objection; the balance is checked only here, at the
    // commit, where 400 less 500 would be below zero.
    w->suiButton4->click();
    EXPECT_EQ(dialogs.shown.last(), "Doklad nelze uložit, minusový stav!");
    EXPECT_TRUE(w->isVisible());
    // With 500 the rest is exactly 0, which is allowed. The same window is used, which shows that
    // the refusal left the voucher ready for another try.
    w->stavkasy = 500;
    w->suiButton4->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("select count(*) from pokladna where kc = 500 and pohyb = 'V'"), 1);
}

TEST_F(EntryWindow, KeysAndViewMode)
{
    auto w = newVoucher();
    // Without an active window setFocus has no effect on QApplication::focusWidget, and the Enter
    // check below would compare null pointers.
    QApplication::setActiveWindow(w.get());
    w->suiDBEdit15->setFocus();
    w->suiDBEdit15->clear();
    QTest::keyClicks(w->suiDBEdit15, "12");
    // The comma of the numeric keypad must arrive as a decimal point: 12, comma, 5 reads 12.5.
    QTest::keyClick(w->suiDBEdit15, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClicks(w->suiDBEdit15, "5");
    EXPECT_EQ(w->suiDBEdit15->text(), "12.5");
    QWidget *before = QApplication::focusWidget();
    QTest::keyClick(w->suiDBEdit15, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), before) << "Enter moves on";
    w->done(7);

    // A stored line shown: nothing can be written.
    c().execute("update _pokl03 set pohyb = 'V', typ = 'V1', dph = 21, zaok = 0.4, kc = 121");
    // Set before the window is built, as the constructor takes the context.
    ctx.viewMode = true;
    Tdetail view(ctx);
    view.setDialogs(&dialogs);
    dialogs.shown.clear();
    view.show();
    EXPECT_FALSE(view.suiButton1->isEnabled());
    EXPECT_FALSE(view.suiDBComboBox1->isEnabled());
    EXPECT_EQ(view.suiDBComboBox1->currentText(), "V1 Nákup");
    EXPECT_EQ(view.suinumberedit1->currentText(), "21");
    EXPECT_EQ(view.zaok->text(), "0.40");
    EXPECT_TRUE(view.suiDBEdit5->isVisibleTo(&view)) << "an expenditure with VAT shows its DIČ";
    // Toggled twice, so the panel ends as it began, having passed through both states.
    view.panelToggle->toggle();
    view.panelToggle->toggle();
    EXPECT_FALSE(view.suiButton1->isEnabled()) << "expanding does not enable Zapsat in view mode";
    view.suiButton3->click();
    // Leaving a viewed line gives no warning, unlike cancelling a new voucher, yet the result is 7
    // as well.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(view.result(), 7);
}

TEST_F(EntryWindow, RateTextIsKeptBetweenRuns)
{
    {
        // The inner block destroys the first window before the second exists, so the rate text has
        // to be kept outside the window object.
        auto w = newVoucher();
        w->suinumberedit1->setEditText("10");
        w->done(7);
    }
    Tdetail again(ctx);
    // The second window is not even shown: its constructor alone must bring the text back.
    EXPECT_EQ(again.suinumberedit1->currentText(), "10");
}

TEST_F(EntryWindow, EetReceiptIsRegisteredOnZapsat)
{
    // Started first, since its address and certificate file go into the sender's set-up. As the
    // first local it is also destroyed last, after the window.
    eetsim_test::EetSim sim;
    installSender(sim.url(), sim.caFile());

    auto w = newVoucher();
    typeEetReceipt(*w);
    EXPECT_EQ(w->suinumberedit1->currentText(), "21");
    w->suiButton1->click();
    EXPECT_FALSE(w->isVisible()) << "an EET line commits at once";
    EXPECT_EQ(w->result(), 1);

    auto e = c().query("select * from eet");
    ASSERT_TRUE(e.next());
    const std::string year = QDate::currentDate().toString("yyyy").toStdString();
    EXPECT_EQ(e.text("uctenka_cislo"), year + "901001");
    EXPECT_EQ(e.text("celk_trzba"), "121.00");
    EXPECT_EQ(e.text("zakl_dan1"), "100.00");
    EXPECT_EQ(e.text("dan1"), "21.00");
    auto p = c().query("select * from pokladna");
    ASSERT_TRUE(p.next());
    // Checked before the comparison below, because two empty codes would be equal too.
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
    struct Case {
        const char *name;
        bool identification;   // a pokl_eet row for the centre
        QStringList messages;  // after the two questions
        int pending;           // sales of eet without a FIK
    };
    // With the service down the sale is in eet without a FIK, so one is pending. Without the
    // pokl_eet row no sale gets to eet, so none is pending, and the user gets one more message.
    const Case cases[] = {
        {"service down", true, {}, 1},
        {"no pokl_eet row", false, {kNoEetIdentification}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute("delete from pokladna");
        c().execute("delete from eet");
        // Cleared before installSender, which inserts its own row; otherwise the second case would
        // run with the row left by the first.
        c().execute("delete from pokl_eet");
        installSender(deadServiceUrl());
        // Removed only after a full installation, so the missing identification is all that the
        // set-up of the two cases differs in.
        if (!k.identification)
            c().execute("delete from pokl_eet");
        dialogs.shown.clear();

        auto w = newVoucher();
        typeEetReceipt(*w);
        w->suiButton1->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), 1);
        EXPECT_EQ(dialogs.shown, QStringList({kSaveLineQuestion, kCommitQuestion}) + k.messages);
        EXPECT_EQ(count("select count(*) from pokladna where eet = 'A' and kc = 121 and (fik is null or fik = '')"), 1);
        EXPECT_EQ(count("select count(*) from eet where fik is null"), k.pending);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable must be
    // set earlier. The windows then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
