// A voucher whose connection breaks at the commit: the cashier is told
// plainly whether it was stored, so that it is neither lost nor entered
// twice. The connection is cut at its COMMIT by a relay in front of the
// real server: before the server has it, after the server has stored it,
// and after storing with the server away for the look-up.

#include "entrydb.h"
#include "support/cutproxy.h"

using namespace entry;
using namespace entry_test;
using testsupport::CutProxy;

TEST_F(EntryDb, CommitWhoseConnectionBrokeTellsWhetherTheVoucherWasStored)
{
    struct Case {
        const char *name;
        CutProxy::Cut cut;
        bool serverAway;
        CommitStatus status;
        const char *told;
        std::int64_t storedLines;
    };
    const Case cases[] = {
        {"cut before the server has the commit", CutProxy::Cut::BeforeCommit, false, CommitStatus::NotStored,
         "Doklad NEBYL uložen", 0},
        {"cut after the server stored it", CutProxy::Cut::AfterCommit, false, CommitStatus::Stored,
         "Doklad č. 2017901001 ale BYL uložen", 1},
        {"cut after storing, server away for the look-up", CutProxy::Cut::AfterCommit, true,
         CommitStatus::OutcomeUnknown, "Nelze zjistit, zda byl doklad č. 2017901001 uložen", 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c().execute("delete from pokladna");
        CutProxy proxy(database.options().port);
        db::ConnectOptions o = database.options();
        o.host = "127.0.0.1";
        o.unixSocket.clear();
        o.port = proxy.port();
        db::Connection cashier;
        cashier.connect(o);
        cashier.setSessionSetup({"set sql_mode=\"\""});

        createWorkingTableForNewVoucher(cashier, kW, kCentre, QDate(2017, 3, 5));
        saveLine(cashier, kW, 1, Typed{}, QDate(2017, 3, 5), QDateTime::currentDateTime());
        proxy.cutAtNextCommit(k.cut, k.serverAway);
        const CommitResult result = commitVoucher(cashier, kW, settings());

        EXPECT_TRUE(proxy.hasCut());
        EXPECT_EQ(result.status, k.status);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(k.told))) << result.message.toStdString();
        EXPECT_FALSE(result.message.contains(QStringLiteral("Lost connection"))) << result.message.toStdString();
        EXPECT_EQ(result.closesWindow(), k.status == CommitStatus::Stored);
        EXPECT_EQ(count("select count(*) from pokladna where pokdoklad = '2017901001'"), k.storedLines);
    }
}
