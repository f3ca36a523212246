// The EET hand-off with the real regpost against eet-sim over HTTPS.

#include "common/inifile.h"
#include "entry/eethandoff.h"
#include "entrydb.h"
#include "support/eetsender.h"
#include "support/eetsim.h"
#include "support/regpostfolder.h"
#include "support/scripteddialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sys/stat.h>

using namespace entry;
using namespace entry_test;

namespace {

// Each box as caption|icon|text.
QStringList shown(const testsupport::ScriptedDialogs &dialogs)
{
    QStringList boxes;
    for (const auto &m : dialogs.messages)
        boxes << m.caption + "|" + QString::number(static_cast<int>(m.icon)) + "|" + m.text;
    return boxes;
}

class CountingBusy : public shell::Busy {
public:
    explicit CountingBusy(QStringList &log) : log_(log) {}
    void setText(const QString &text) override { log_ << "text " + text; }
    void show() override { log_ << "show"; }
    void close() override { log_ << "close"; }

private:
    QStringList &log_;
};

class EntryHandoff : public EntryDb {
protected:
    void SetUp() override
    {
        EntryDb::SetUp();
        programDir = QString::fromStdString(folder.binary().parent_path().string());
    }

    // regpost.ini as installed: database keys and the CA of the simulator.
    void install(const std::string &url) { eetsim_test::installEetSender(folder, database, sim.get(), url); }

    HandoffSetup setup()
    {
        HandoffSetup s;
        s.connection = &c();
        s.workingTable = kW;
        s.centre = kCentre;
        s.programDir = programDir;
        s.makeBusy = [this] { return std::make_unique<CountingBusy>(busyLog); };
        return s;
    }

    CommitResult commitEetReceipt(QDateTime now = QDateTime(QDate(2017, 3, 5), QTime(10, 15)))
    {
        createWorkingTableForNewVoucher(c(), kW, kCentre, now.date());
        Typed t;
        t.typeEntry = "E1 Tržba EET;211;601;343;548;V;;A";
        saveLine(c(), kW, 1, t, now.date(), now);
        CommitSettings s = settings();
        s.now = now;
        s.eetActive = true;
        // As the entry window hands off: it shows what the hand-off returns.
        s.handoff = [this](QString *message) {
            const HandoffOutcome outcome = EetHandoff(setup()).handOffToEet();
            if (outcome.result == HandoffResult::SenderFailed) {
                *message = outcome.error;
                return false;
            }
            if (!outcome.error.isEmpty())
                dialogs.error(kCaption, outcome.error);
            return true;
        };
        return commitVoucher(c(), kW, s);
    }

    regpost_test::RegpostFolder folder;
    std::unique_ptr<eetsim_test::EetSim> sim;
    QString programDir;
    testsupport::ScriptedDialogs dialogs;
    QStringList busyLog;
};

TEST_F(EntryHandoff, ReceiptIsRegisteredAndStoredWithItsCodes)
{
    sim = std::make_unique<eetsim_test::EetSim>();
    install(sim->url());
    stored(kCentre, 6, 6, "2017-03-01");  // the receipt becomes 2017901007
    ASSERT_EQ(commitEetReceipt().status, CommitStatus::Stored);

    // The sale the sender stored is the argument of a receipt of 121 at 21 %,
    // field by field.
    const QStringList argument =
        QStringLiteral("1|2017901007|2017-03-05 10:15:00|121.00|0.00|100.00|21.00|0.00|0.00|0.00|0.00|0.00|0.00|"
                       "0.00|0.00|0.00|0.00")
            .split('|');
    const char *columns[] = {"uctenka_cislo",   "dat_trzby",    "celk_trzba",       "zakl_nepodl_dph",
                             "zakl_dan1",       "dan1",         "zakl_dan2_sniz1",  "dan2_sniz1",
                             "zakl_dan3_sniz2", "dan3_sniz2",   "cest_sluz",        "pouzit_zboz1",
                             "pouzit_zboz2",    "pouzit_zboz3", "urceno_cerp_zuct", "cerp_zuct"};
    auto e = c().query("select * from eet");
    ASSERT_EQ(e.rowCount(), 1u);
    ASSERT_TRUE(e.next());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e.text(columns[i]), argument.at(i + 1).toStdString()) << columns[i];
    EXPECT_FALSE(e.isNull("fik"));

    auto p = c().query("select * from pokladna where cidok = 7");
    ASSERT_EQ(p.rowCount(), 1u);
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.text("fik"), e.text("fik"));
    EXPECT_EQ(p.text("pkp"), e.text("pkp"));
    EXPECT_EQ(p.text("bkp"), e.text("bkp"));
    EXPECT_EQ(p.text("provoz"), "11");
    EXPECT_EQ(p.text("kasa"), "K1");
    EXPECT_EQ(busyLog, QStringList({"show", "close"}));
    EXPECT_TRUE(shown(dialogs).isEmpty());

    // The EET section came from pokl_eet; the rest of the file stayed.
    const auto ini = regpost_test::readAll(folder.ini());
    EXPECT_NE(ini.find("URL=" + sim->url()), std::string::npos);
    EXPECT_NE(ini.find("CaSoubor=" + sim->caFile()), std::string::npos);
    EXPECT_NE(ini.find("Password=" + database.options().password), std::string::npos);
    struct stat st {};
    ::stat(folder.ini().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The number was registered before (the voucher was then not stored and
// entered again): the voucher takes the codes of the sale just sent.
TEST_F(EntryHandoff, CodesComeFromTheSaleJustSentNotAnOlderOneOfTheNumber)
{
    sim = std::make_unique<eetsim_test::EetSim>();
    install(sim->url());
    stored(kCentre, 6, 6, "2017-03-01");  // the receipt becomes 2017901007
    c().execute("insert into eet (idkasa, idprovoz, uctenka_cislo, dat_trzby, celk_trzba, dat_odesl, fik, pkp, bkp) "
                "values ('K1', '11', '2017901007', '2017-03-05 09:00:00', 50, '2017-03-05 09:00:01', "
                "'11111111-2222-3333-4444-555555555555-ff', 'old-pkp', 'old-bkp')");
    ASSERT_EQ(commitEetReceipt().status, CommitStatus::Stored);

    auto e = c().query("select fik, pkp, bkp from eet where celk_trzba = 121");
    ASSERT_EQ(e.rowCount(), 1u);
    ASSERT_TRUE(e.next());
    ASSERT_FALSE(e.isNull("fik"));
    auto p = c().query("select fik, pkp, bkp from pokladna where cidok = 7");
    ASSERT_EQ(p.rowCount(), 1u);
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.text("fik"), e.text("fik"));
    EXPECT_EQ(p.text("pkp"), e.text("pkp"));
    EXPECT_EQ(p.text("bkp"), e.text("bkp"));
}

TEST_F(EntryHandoff, ServiceDownStoresWithoutFikAndExitResendsIt)
{
    install("https://127.0.0.1:" + std::to_string(eetsim_test::unusedPort()) + "/eet/services/EETServiceSOAP/v3");
    ASSERT_EQ(commitEetReceipt().status, CommitStatus::Stored);
    auto p = c().query("select fik, pkp from pokladna");
    ASSERT_TRUE(p.next());
    EXPECT_TRUE(p.isNull("fik") || p.text("fik").empty());
    EXPECT_FALSE(p.text("pkp").empty()) << "the PKP stands in for the FIK on the voucher";
    EXPECT_EQ(count("select count(*) from eet where fik is null"), 1);

    // The service is back; at exit the pending sale goes out again. The
    // re-send waits a while after a failed send, so the sale is made older.
    sim = std::make_unique<eetsim_test::EetSim>();
    c().execute("update pokl_eet set url = ?", {db::text(sim->url())});
    c().execute("update eet set dat_odesl = dat_odesl - interval 1 day");
    {
        // regpost.ini is rewritten at the next registration only, so the
        // re-send uses what the file holds: point it at the service.
        auto ini = ini::IniFile::load(folder.ini().string());
        ini.setValue("EET", "URL", sim->url());
        ini.setValue("EET", "CaSoubor", sim->caFile());
        ini.save(folder.ini().string(), 0600);
    }
    busyLog.clear();
    EetHandoff h(setup());
    EXPECT_EQ(h.resendPendingSales(), 1);
    EXPECT_EQ(busyLog, QStringList({"text EET k odeslání: 1", "show", "close"}));
    EXPECT_EQ(count("select count(*) from eet where fik is not null"), 1);

    busyLog.clear();
    EXPECT_EQ(h.resendPendingSales(), 0);
    EXPECT_TRUE(busyLog.isEmpty()) << "nothing pending: no busy window, no re-send";
}

TEST_F(EntryHandoff, CentreWithoutIdentificationStoresTheVoucher)
{
    sim = std::make_unique<eetsim_test::EetSim>();
    install(sim->url());
    c().execute("delete from pokl_eet");
    ASSERT_EQ(commitEetReceipt().status, CommitStatus::Stored);
    EXPECT_EQ(shown(dialogs), QStringList({"Zápis dokladu|2|Chyba - nejsou identifikační údaje v pokl_eet!"}));
    EXPECT_EQ(count("select count(*) from eet"), 0);
    EXPECT_EQ(count("select count(*) from pokladna where fik is null"), 1);
}

TEST_F(EntryHandoff, SenderThatCannotStartStopsTheCommit)
{
    install("https://127.0.0.1:9/x");
    std::filesystem::remove(folder.binary());
    const auto result = commitEetReceipt();
    EXPECT_EQ(result.status, CommitStatus::HandoffFailed);
    EXPECT_TRUE(result.message.startsWith("Program pro odeslání do EET (regpost) nelze spustit"))
        << result.message.toStdString();
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
    EXPECT_EQ(busyLog, QStringList({"show", "close"}));
}

// A sender that fails is never taken for one that answered. Failing before
// the sale is in eet, it stops the commit (nothing would ever register the
// voucher); failing after, the voucher is stored and its sale waits for the
// re-send. Either way the cashier learns how the sender ended.
TEST_F(EntryHandoff, FailingSenderIsReportedAndTheSaleNeverLost)
{
    struct Case {
        const char *name;
        std::function<void()> breakIt;
        CommitStatus status;
        QString told;  // the beginning of the message
        int pokladna, pending;
    };
    const Case cases[] = {
        {"database out of reach: no sale",
         [this] {
             auto ini = ini::IniFile::load(folder.ini().string());
             ini.setValue("MySql", "Port", std::to_string(eetsim_test::unusedPort()));
             ini.save(folder.ini().string(), 0600);
         },
         CommitStatus::HandoffFailed, kSaleNotQueued, 0, 0},
        {"certificate refused: the sale stored first",
         [this] { c().execute("update pokl_eet set certheslo = 'spatne-heslo'"); }, CommitStatus::Stored,
         kSaleQueuedSenderFailed, 1, 1},
    };
    sim = std::make_unique<eetsim_test::EetSim>();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute("delete from pokladna");
        c().execute("delete from eet");
        c().execute("delete from pokl_eet");
        dialogs.messages.clear();
        install(sim->url());
        k.breakIt();

        const CommitResult result = commitEetReceipt();
        EXPECT_EQ(result.status, k.status);
        const QString told = result.status == CommitStatus::Stored ? dialogs.texts().value(0) : result.message;
        EXPECT_TRUE(told.startsWith(k.told)) << told.toStdString();
        EXPECT_TRUE(told.contains("(kód 1): regpost: ")) << "the sender's own words: " << told.toStdString();
        EXPECT_FALSE(told.contains("spatne-heslo")) << "no password in a message";
        EXPECT_EQ(count("select count(*) from pokladna"), k.pokladna);
        EXPECT_EQ(count("select count(*) from eet where fik is null"), k.pending);
        EXPECT_EQ(count("select count(*) from _pokl03 where kc = 121"), 1) << "the voucher is kept";
        EXPECT_EQ(busyLog.mid(busyLog.size() - 2), QStringList({"show", "close"}));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
