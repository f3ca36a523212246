// EET receipts committed by workstations on two nodes of the cluster, each
// with the real regpost of its own folder against one eet-sim: every sale
// goes out once under the number its voucher is stored with.

#include "workstation.h"

#include "entry/eethandoff.h"
#include "support/eetsim.h"
#include "support/regpostfolder.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace clustertest;

namespace {

constexpr int kPerStation = 15;
constexpr int kStations = 2;

TEST(ClusterEet, ReceiptsOfTwoNodesAreRegisteredOnceUnderTheirStoredNumbers)
{
    ClusterDatabase database;
    eetsim_test::SimOptions options;
    options.delayMs = 0;
    eetsim_test::EetSim sim(options);
    {
        // The settings row is inserted once, through node index 0, and the stations on both nodes
        // work with it. It holds the address of the sim, while the ini files below carry "stale"
        // as URL, so the final counts can only match if the sender ends up with the address from
        // the table.
        db::Connection c = database.connect(0);
        c.execute("insert into pokl_eet (stredisko, url, timeout, certheslo, certsoubor, overeni, dic, idprovoz, "
                  "idkasa) values ('01', ?, 2000, 'eet', ?, 0, 'CZ00000019', '11', 'K1')",
                  {db::text(sim.url()), db::text(eetsim_test::playgroundCertificate())});
    }
    // Each workstation's sender talks to the node of its cash register.
    std::vector<std::unique_ptr<regpost_test::RegpostFolder>> folders;
    for (int node = 0; node < kStations; ++node) {
        folders.push_back(std::make_unique<regpost_test::RegpostFolder>());
        const db::ConnectOptions o = database.options(node);
        folders.back()->writeIni(regpost_test::iniText(
            {{"MySql",
              {{"IP", o.host},
               {"Port", std::to_string(o.port)},
               {"User", o.user},
               {"Password", o.password},
               {"Database", o.database}}},
             {"EET",
              {{"CaSoubor", sim.caFile()}, {"PodpisCA", eetsim_test::EetSim::signatureCaFile()}, {"URL", "stale"}}}}));
    }

    // One slot per station, sized before the threads start. A thread writes only its own element
    // and the main thread reads them after wait(), so no lock is needed.
    std::vector<std::string> failures(kStations);
    // Runs in a thread of its own, so trouble is noted as text and compared later in the test
    // body. The catch matters: an exception leaving the thread would end the whole program.
    const auto station = [&](int node) {
        try {
            db::Connection c = database.connect(node);
            // Node 0 gives _pokl01 and node 1 gives _pokl02. The stations work in one replicated
            // database, so they must not share a working table.
            const QString w = QStringLiteral("_pokl0%1").arg(node + 1);
            entry::HandoffSetup setup;
            setup.connection = &c;
            setup.workingTable = w;
            setup.centre = kCentre;
            setup.programDir = QString::fromStdString(folders[static_cast<std::size_t>(node)]->binary().parent_path());
            for (int i = 1; i <= kPerStation; ++i) {
                entry::createWorkingTableForNewVoucher(c, w, kCentre, QDate(2024, 1, 15));
                // The amounts agree with each other: 100 base plus 21 tax at 21 % make 121. Zero
                // in cidok and cidokrok leaves the numbering to the commit.
                c.execute("update " + db::quoteIdentifier(w.toStdString()) +
                          " set pohyb = 'P', typ = 'E1', eet = 'A', text = 'Tržba EET', kc = 121, zakl = 100, "
                          "dan = 21, dph = 21, stredisko = '01', cidok = 0, cidokrok = 0");
                entry::CommitSettings s = commitSettings();
                s.eetActive = true;
                // Only Registered counts as success; any other result returns false, with the
                // error text passed out through message. The hand-off uses the station's own
                // connection through setup, so c has to outlive it.
                s.handoff = [&](QString *message) {
                    const entry::HandoffOutcome outcome = entry::EetHandoff(setup).handOffToEet();
                    *message = outcome.error;
                    return outcome.result == entry::HandoffResult::Registered;
                };
                const entry::CommitResult r = entry::commitVoucher(c, w, s);
                // The first voucher that is not stored ends this station, which also leaves the
                // totals below short of 30.
                if (r.status != entry::CommitStatus::Stored) {
                    failures[static_cast<std::size_t>(node)] =
                        "status " + std::to_string(static_cast<int>(r.status)) + ": " + r.message.toStdString();
                    return;
                }
            }
        } catch (const std::exception &e) {
            failures[static_cast<std::size_t>(node)] = e.what();
        }
    };
    // Qt threads: the hand-off waits for the sender in an event loop of its own.
    std::vector<std::unique_ptr<QThread>> stations;
    for (int node = 0; node < kStations; ++node) {
        // create() only prepares the thread and keeps its own copy of node; start() runs it. A
        // QThread must not be destroyed while running, hence the wait() on each before the vector
        // goes.
        stations.emplace_back(QThread::create(station, node));
        stations.back()->start();
    }
    for (auto &t : stations)
        t->wait();
    for (int node = 0; node < kStations; ++node)
        EXPECT_EQ(failures[static_cast<std::size_t>(node)], "") << "workstation on node " << node + 1;

    // A multiset, because a sale sent twice has to show: it would give 31 entries against 30
    // stored numbers, where a set would hide it.
    std::multiset<std::string> registered;
    for (const auto &line : sim.logLines())
        registered.insert(eetsim_test::splitTabs(line)[eetsim_test::kPoradCis]);
    std::set<std::string> stored;
    // No station worked on node index 2, so the rows read here got there by replication.
    db::Connection c = database.checker(2);
    // The left join keeps a voucher that has no row in eet; an inner join would drop it from the
    // check unnoticed.
    auto r = c.query("select p.pokdoklad, p.fik, e.fik as efik from pokladna p left join eet e on "
                     "e.uctenka_cislo = p.pokdoklad");
    while (r.next()) {
        stored.insert(r.text("pokdoklad"));
        EXPECT_FALSE(r.isNull("fik")) << r.text("pokdoklad") << " carries no FIK";
        EXPECT_EQ(r.text("fik"), r.text("efik")) << r.text("pokdoklad") << " carries the FIK of its own sale";
    }
    // Two vouchers sharing a number would fall together in the set and bring it below 2 * 15 = 30.
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(kStations * kPerStation)) << "one number per voucher";
    EXPECT_EQ(registered.size(), stored.size()) << "each sale registered once";
    EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()), stored)
        << "registered under the numbers the vouchers are stored with";
}

}  // namespace

int main(int argc, char **argv)
{
    // The event loops in the station threads need an application object, so the test has its own
    // main and creates it before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
