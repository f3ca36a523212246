// A workstation and the sender on node 2 with nodes 1 and 3 as fallbacks
// (over TLS when the cluster offers it): node 2 is killed while the
// workstation commits, and both go on on another node, with no voucher or
// sale lost or stored twice.

#include "workstation.h"

#include "support/eetsim.h"
#include "support/regpostfolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace clustertest;

namespace {

constexpr int kConfigured = 1;  // node 2
constexpr int kVouchers = 40;
constexpr int kKillAfter = 10;
constexpr int kLines = 2;

std::string clusterCa()
{
    // getenv returns null for an unset variable, which must not reach the std::string. Unset and
    // empty both come out as "", which callers take as a cluster without TLS.
    const char *ca = std::getenv("POKLADNA_CLUSTER_SSLCA");
    return ca ? ca : "";
}

db::ConnectOptions withFallbacks(const ClusterDatabase &database)
{
    db::ConnectOptions o = database.options(kConfigured);
    // The nodes are told apart by port alone: a fallback takes the host of node 2 and the port of
    // its own node. The order is node 1, then node 3.
    for (int node : {0, 2})
        o.fallbacks.push_back({o.host, database.options(node).port});
    o.tls = !clusterCa().empty();
    o.tlsCaFile = clusterCa();
    return o;
}

// Needs exactly the two fallbacks that withFallbacks() adds, since both are read by index. They go
// into one key as a comma-separated list.
std::string regpostIni(const db::ConnectOptions &o, const eetsim_test::EetSim &sim)
{
    using regpost_test::Keys;
    Keys mysql{{"IP", o.host},           {"Port", std::to_string(o.port)},
               {"User", o.user},         {"Password", o.password},
               {"Database", o.database}, {"Zalozni", o.fallbacks[0].toString() + ", " + o.fallbacks[1].toString()}};
    // Without TLS the ini has no SSL keys at all.
    if (o.tls) {
        mysql.emplace_back("SSL", "1");
        mysql.emplace_back("SSLCA", o.tlsCaFile);
    }
    return regpost_test::iniText({{"MySql", mysql},
                                  {"EET", Keys{{"URL", sim.url()},
                                               {"Timeout", "2000"},
                                               {"DIC", "CZ00000019"},
                                               {"CertHeslo", "eet"},
                                               {"CertSoubor", eetsim_test::playgroundCertificate()},
                                               {"Overeni", "0"},
                                               {"IdProvoz", "11"},
                                               {"IdKasa", "K1"},
                                               {"CaSoubor", sim.caFile()}}}});
}

TEST(ClusterFailover, WorkstationAndSenderGoOnOnAnotherNodeWhenTheirsIsKilled)
{
    ClusterDatabase database;
    const db::ConnectOptions o = withFallbacks(database);
    eetsim_test::SimOptions simOptions;
    simOptions.delayMs = 0;
    eetsim_test::EetSim sim(simOptions);
    regpost_test::RegpostFolder sender;
    sender.writeIni(regpostIni(o, sim));

    db::Connection c;
    std::vector<std::string> told;
    // Set before connect(), yet the first connection to the configured node must not be reported:
    // told has to hold exactly one entry at the end.
    c.setServerChanged([&](const db::ServerAddress &from, const db::ServerAddress &to) {
        told.push_back(from.toString() + " -> " + to.toString());
    });
    c.connect(o);
    c.setSessionSetup({"set sql_mode=\"\""});
    // The test means something only if the connection starts on node 2, the node that is going to
    // be killed.
    ASSERT_EQ(c.server().port, o.port);
    if (o.tls) {
        // The server reports an empty Ssl_cipher for an unencrypted session, so this shows that
        // TLS is really in use and not merely asked for.
        db::ResultSet cipher = c.query("show session status like 'Ssl_cipher'");
        ASSERT_TRUE(cipher.next());
        EXPECT_FALSE(cipher.text("Value").empty());
    }
    // Asked now, while the node can still answer.
    const int pid = nodePid(c);

    const auto sale = [&](const std::string &receipt) {
        std::string argument = "1|" + receipt + "|2017-01-10 10:00:00|100.00";
        // Thirteen zero amounts follow the four leading fields, so the argument has 17 fields.
        for (int amount = 0; amount < 13; ++amount)
            argument += "|0.00";
        const auto run = sender.run(argument);
        EXPECT_EQ(run.exitCode, 0) << receipt << ": " << run.errors;
    };
    sale("before");

    // The cashier's way: a voucher reported not stored is entered again; one
    // whose outcome is unknown is looked for in the list first.
    const QString w = QStringLiteral("_pokl02");
    // Counted over all vouchers together. The limit of 40 * 5 = 200 turns a workstation that never
    // recovers into a failure instead of an endless loop.
    int attempts = 0;
    for (int i = 1; i <= kVouchers; ++i) {
        // Ten vouchers are stored by now. SIGKILL gives the node no chance to say goodbye, so the
        // connection finds out only while it works on the eleventh.
        if (i == kKillAfter + 1) {
            ASSERT_EQ(::kill(pid, SIGKILL), 0);
        }
        const QString text = QStringLiteral("f-%1").arg(i);
        for (bool stored = false; !stored;) {
            ASSERT_LT(++attempts, kVouchers * 5) << "the workstation does not get on";
            try {
                const entry::CommitResult r = commitVoucher(c, w, text, kLines);
                // Entering the voucher again blindly could store it twice. Both lines found means
                // the commit went through; none found means it has to be repeated.
                if (r.status == entry::CommitStatus::OutcomeUnknown)
                    stored = scalar(c, "select count(*) from pokladna where text = ?",
                                    {db::text(text.toStdString())}) == kLines;
                else
                    stored = r.status == entry::CommitStatus::Stored;
            } catch (const db::Error &e) {
                // A statement before the commit met the dead node; nothing
                // of the voucher is in the book, the cashier tries again.
                ASSERT_TRUE(e.isConnectionLost()) << e.what();
                // Without the pause, a quick run of failures could use up the attempts before the
                // remaining nodes serve again.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
    }
    EXPECT_NE(c.server().port, o.port);
    ASSERT_EQ(told.size(), 1u) << "the cashier is told once";
    EXPECT_EQ(told[0], o.host + ":" + std::to_string(o.port) + " -> " + c.server().toString());

    // The sender starts after the node died: it takes the next one.
    sale("after");

    // Only the survivors are asked; node 2 is still dead here.
    for (int node : {0, 2}) {
        SCOPED_TRACE("node " + std::to_string(node + 1));
        db::Connection check = database.checker(node);
        for (int i = 1; i <= kVouchers; ++i)
            EXPECT_EQ(
                scalar(check, "select count(*) from pokladna where text = ?", {db::text("f-" + std::to_string(i))}),
                kLines)
                << "voucher f-" << i;
        // 40 vouchers of 2 lines make 80 rows, and the next check wants 40 different numbers for
        // them.
        EXPECT_EQ(scalar(check, "select count(*) from pokladna"), kVouchers * kLines) << "a voucher stored twice";
        EXPECT_EQ(scalar(check, "select count(distinct pokdoklad) from pokladna"), kVouchers);
        // The two sales are "before" and "after". The total must be 2 as well, so no unregistered
        // or repeated row may remain beside them.
        EXPECT_EQ(scalar(check, "select count(*) from eet where fik is not null"), 2);
        EXPECT_EQ(scalar(check, "select count(*) from eet"), 2);
    }
    // Done last, so that the checks above see the cluster as the failure left it.
    restartMissingNodes(database.cluster());
}

}  // namespace
