// Two re-send runs of the real sender, started at once on two nodes of the
// cluster over the same pending sales: each sale reaches eet-sim once.

#include "clusterdb.h"

#include "support/eetsim.h"
#include "support/regpostfolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace clustertest;

namespace {

constexpr int kPending = 1000;

// The two folders differ only in the node they connect to. IdProvoz and IdKasa are the same as on
// the pending rows.
std::string regpostIni(const db::ConnectOptions &o, const eetsim_test::EetSim &sim)
{
    using regpost_test::Keys;
    return regpost_test::iniText({{"MySql", Keys{{"IP", o.host},
                                                 {"Port", std::to_string(o.port)},
                                                 {"User", o.user},
                                                 {"Password", o.password},
                                                 {"Database", o.database}}},
                                  {"EET", Keys{{"URL", sim.url()},
                                               {"Timeout", "2000"},
                                               {"DIC", "CZ00000019"},
                                               {"CertHeslo", "eet"},
                                               {"CertSoubor", eetsim_test::playgroundCertificate()},
                                               {"Overeni", "0"},
                                               {"IdProvoz", "11"},
                                               {"IdKasa", "K1"},
                                               {"CaSoubor", sim.caFile()},
                                               {"PodpisCA", eetsim_test::EetSim::signatureCaFile()}}}});
}

TEST(ClusterResend, RunsOnTwoNodesRegisterEachSaleOnce)
{
    ClusterDatabase database;
    {
        // Neither run uses node index 2, so both find the sales through replication. The sequence
        // table seq_1_to_1000 of MariaDB supplies the numbers, giving receipts c-1 to c-1000.
        db::Connection c = database.connect(2);
        // Failed two minutes ago: pending for both runs.
        c.execute("insert into eet (idkasa, idprovoz, uctenka_cislo, dat_trzby, celk_trzba, zakl_dan1, dan1, "
                  "dat_odesl, pkp, chyba) "
                  "select 'K1', '11', concat('c-', seq), '2017-01-10 10:00:00', 121, 100, 21, "
                  "now() - interval 2 minute, 'old', 'old' from seq_1_to_" +
                  std::to_string(kPending));
    }
    eetsim_test::SimOptions options;
    options.delayMs = 0;
    eetsim_test::EetSim sim(options);
    regpost_test::RegpostFolder first, second;
    first.writeIni(regpostIni(database.options(0), sim));
    second.writeIni(regpostIni(database.options(1), sim));

    // Both are started before either is waited for. Finishing the first before starting the second
    // would leave nothing to compete for.
    const auto a = first.start("3|true");
    const auto b = second.start("3|true");
    const auto ra = first.finish(a);
    const auto rb = second.finish(b);
    // Fatal, because the answers are parsed as numbers next and a failed run need not have given
    // one.
    ASSERT_EQ(ra.exitCode, 0) << ra.errors;
    ASSERT_EQ(rb.exitCode, 0) << rb.errors;
    // Each run answers with its own count, for example 600 and 400. A sale counted by both runs
    // would push the sum above 1000.
    EXPECT_EQ(std::stoi(ra.answer()) + std::stoi(rb.answer()), kPending);

    // Both the size and the number of different receipts are needed: one sale lost and another
    // sent twice would still make 1000 entries, but only 999 different ones.
    std::multiset<std::string> receipts;
    for (const auto &line : sim.logLines())
        receipts.insert(eetsim_test::splitTabs(line)[eetsim_test::kPoradCis]);
    EXPECT_EQ(receipts.size(), static_cast<std::size_t>(kPending)) << "every sale registered once";
    EXPECT_EQ(std::set<std::string>(receipts.begin(), receipts.end()).size(), static_cast<std::size_t>(kPending));

    // The rows were inserted with chyba set to 'old' and without a fik, so a row counts only if
    // its sale was registered and the old error cleared. This must hold on the nodes of both runs
    // and on the third.
    for (int node = 0; node < kNodes; ++node) {
        db::Connection c = database.checker(node);
        SCOPED_TRACE("node " + std::to_string(node + 1));
        EXPECT_EQ(scalar(c, "select count(*) from eet where fik is not null and chyba is null"), kPending)
            << "all Accepted";
    }
}

}  // namespace
