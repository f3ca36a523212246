// The reversal of an EET receipt registered with the real regpost against
// eet-sim over HTTPS: a negative sale, and the reversal's own codes.

#include "corrections/reversal.h"
#include "support/eetsender.h"
#include "support/eetsim.h"
#include "support/regpostfolder.h"
#include "support/scripteddialogs.h"
#include "support/testdb.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace corrections;

namespace {

// Reverses one registered receipt through the sender program and checks what is left in pokladna
// and eet. SetUp stores the source, install prepares the sender for a service address, and reverse
// builds a request whose handoff callback passes the working table to EetHandoff. install has to
// come before reverse, because the handoff starts the sender from the folder set up there. The
// tests differ in what the sender meets: a running simulator, a port without a listener, or no
// binary at all.
const QString kW = QStringLiteral("_pokl03");
const QString kSource = QStringLiteral("2017901007");

class ReversalEet : public ::testing::Test {
protected:
    // The codes of the source start with "old-", so a reversal that copied them could be told from
    // one with codes of its own.
    void SetUp() override
    {
        c().execute("set sql_mode=\"\"");
        // The source: an EET receipt of 121 at 21 %, registered back then.
        c().execute("insert into pokladna (cislo, pokdoklad, cidok, cidokrok, stredisko, zedne, datum, pohyb, typ, "
                    "kc, zakl, dan, dph, text, datumzauct, eet, fik, pkp, bkp, provoz, kasa, platba) values "
                    "(1, ?, 7, 7, '01', '2017-03-05', '2017-03-05 10:15:00', 'P', 'E1', 121, 100, 21, 21, 'Tržba', "
                    "'1900-01-01', 'A', 'old-fik', 'old-pkp', 'old-bkp', '11', 'K1', 'HOTOVĚ')",
                    {db::text(kSource.toStdString())});
    }
    db::Connection &c() { return database.connection(); }

    // regpost.ini as installed, and the centre's EET identification.
    void install(const std::string &url) { eetsim_test::installEetSender(folder, database, sim.get(), url); }

    ReversalResult reverse()
    {
        ReversalRequest r;
        r.centre = "01";
        r.identifier = "9";
        r.workingTable = kW;
        r.pokdoklad = kSource;
        r.kc = 121;
        r.now = QDateTime(QDate(2017, 3, 6), QTime(9, 0));
        // createReversal calls this during the reversal. It names the same connection and working
        // table as the request, so both sides work on the same lines.
        r.handoff = [this] {
            entry::HandoffSetup s;
            s.connection = &c();
            s.workingTable = kW;
            s.centre = "01";
            // Derived from the path alone, so it still names the folder after the binary has been
            // removed.
            s.programDir = QString::fromStdString(folder.binary().parent_path().string());
            return entry::EetHandoff(s).handOffToEet(true);
        };
        return createReversal(c(), dialogs, r);
    }

    std::int64_t count(const std::string &sql)
    {
        auto r = c().query(sql);
        // -1 stands for a query without a row and cannot be mistaken for a real count.
        return r.next() ? r.toInt(0, 0) : -1;
    }

    testsupport::TestDatabase database;
    regpost_test::RegpostFolder folder;
    std::unique_ptr<eetsim_test::EetSim> sim;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(ReversalEet, ANegativeSaleIsRegisteredAndItsCodesStored)
{
    // Must exist before install, which takes both its pointer and its address.
    sim = std::make_unique<eetsim_test::EetSim>();
    install(sim->url());
    const ReversalResult result = reverse();
    ASSERT_EQ(result.status, ReversalStatus::Stored);
    // The source ends in 007, and the reversal takes the next number of that year.
    EXPECT_EQ(result.pokdoklad, "2017901008");
    EXPECT_EQ(dialogs.texts(), QStringList{kReversalQuestion});

    auto e = c().query("select * from eet");
    ASSERT_EQ(e.rowCount(), 1u);
    ASSERT_TRUE(e.next());
    EXPECT_EQ(e.text("uctenka_cislo"), "2017901008");
    // The source's 121 = 100 + 21 with the sign turned: -100 base and -21 tax give -121.
    EXPECT_EQ(e.text("celk_trzba"), "-121.00");
    EXPECT_EQ(e.text("zakl_dan1"), "-100.00");
    EXPECT_EQ(e.text("dan1"), "-21.00");
    ASSERT_FALSE(e.isNull("fik")) << "eet-sim accepted the sale";

    auto p = c().query("select fik, pkp, bkp from pokladna where pokdoklad = '2017901008'");
    ASSERT_EQ(p.rowCount(), 1u);
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.text("fik"), e.text("fik"));
    EXPECT_EQ(p.text("pkp"), e.text("pkp"));
    EXPECT_EQ(p.text("bkp"), e.text("bkp"));
    EXPECT_EQ(count("select count(*) from pokladna where fik = 'old-fik'"), 1) << "the source keeps its codes";
}

TEST_F(ReversalEet, ServiceDownStoresTheReversalWithoutFikAndTheSaleIsPending)
{
    // Nothing listens on this port, so the sender starts but reaches no service.
    install("https://127.0.0.1:" + std::to_string(eetsim_test::unusedPort()) + "/eet/services/EETServiceSOAP/v3");
    ASSERT_EQ(reverse().status, ReversalStatus::Stored);
    auto p = c().query("select fik, pkp from pokladna where pokdoklad = '2017901008'");
    ASSERT_TRUE(p.next());
    // NULL and an empty text both count as having no fik.
    EXPECT_TRUE(p.isNull("fik") || p.text("fik").empty());
    // The sale stays in eet with its fik NULL, which is what marks it as pending.
    EXPECT_EQ(count("select count(*) from eet where fik is null and celk_trzba = -121"), 1);
}

TEST_F(ReversalEet, ASenderThatCannotStartStoresNothing)
{
    install("https://127.0.0.1:9/x");
    std::filesystem::remove(folder.binary());
    EXPECT_EQ(reverse().status, ReversalStatus::HandoffFailed);
    // The question and then the error: the sender is started only after the cashier's OK.
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_TRUE(dialogs.texts().at(1).startsWith("Program pro odeslání do EET (regpost) nelze spustit"));
    // Just the source is left; a failed handoff must not leave a reversal behind.
    EXPECT_EQ(count("select count(*) from pokladna"), 1);
}

}  // namespace

int main(int argc, char **argv)
{
    // Created before the tests and alive until they end, as Qt code that relies on an event loop
    // expects an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
