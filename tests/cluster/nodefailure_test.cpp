// A node killed while workstations commit on all three: every commit is
// stored whole on the surviving nodes or reported as not stored, and the
// node that comes back holds the same rows as the others.

#include "workstation.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace clustertest;

namespace {

constexpr int kPerStation = 80;
constexpr int kLines = 2;
constexpr int kKilled = 2;  // the third node

enum class Outcome { Stored, NotStored, ConnectionLost };

bool connectionLost(const db::Error &e)
{
    // Errors of the client library: the server went away, what it did last
    // is not known to the workstation.
    return e.code() >= 2000 && e.code() < 3000;
}

TEST(ClusterNodeFailure, CommitsAreWholeOrReportedAndTheNodeRejoins)
{
    ClusterDatabase database;
    std::mutex m;
    std::condition_variable progress;
    std::map<std::string, Outcome> outcomes;  // by the voucher's text
    std::array<int, kNodes> storedBy{};
    bool killed = false;

    const auto station = [&](int node) {
        db::Connection c = database.connect(node);
        const QString w = QStringLiteral("_pokl0%1").arg(node + 1);
        for (int i = 1; i <= kPerStation; ++i) {
            const QString text = QStringLiteral("s%1-%2").arg(node + 1).arg(i);
            Outcome outcome = Outcome::NotStored;
            try {
                if (commitVoucher(c, w, text, kLines).status == entry::CommitStatus::Stored)
                    outcome = Outcome::Stored;
            } catch (const db::Error &e) {
                outcome = connectionLost(e) ? Outcome::ConnectionLost : Outcome::NotStored;
            }
            std::lock_guard lock(m);
            outcomes[text.toStdString()] = outcome;
            if (outcome == Outcome::Stored)
                ++storedBy[static_cast<std::size_t>(node)];
            progress.notify_all();
            // The cash register never reconnects: its cashier starts it again.
            if (outcome == Outcome::ConnectionLost)
                return;
            // The workstation on the doomed node keeps committing until it dies.
            if (node == kKilled && i == kPerStation && !killed)
                i = kPerStation - 1;
        }
    };

    db::Connection doomed = database.connect(kKilled);
    const int pid = nodePid(doomed);
    std::vector<std::thread> stations;
    for (int node = 0; node < kNodes; ++node)
        stations.emplace_back(station, node);
    {
        std::unique_lock lock(m);
        progress.wait(lock, [&] { return storedBy[0] >= 10 && storedBy[1] >= 10 && storedBy[kKilled] >= 10; });
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        killed = true;
    }
    for (auto &t : stations)
        t.join();

    // The survivors, then the node that comes back.
    std::vector<std::string> digests;
    const auto check = [&](int node) {
        db::Connection c = database.checker(node);
        SCOPED_TRACE("node " + std::to_string(node + 1));
        for (const auto &[text, outcome] : outcomes) {
            const auto lines = scalar(c, "select count(*) from pokladna where text = ?", {db::text(text)});
            if (outcome == Outcome::Stored)
                EXPECT_EQ(lines, kLines) << text << " was reported stored";
            else if (outcome == Outcome::NotStored)
                EXPECT_EQ(lines, 0) << text << " was reported not stored";
            else
                EXPECT_TRUE(lines == 0 || lines == kLines) << text << " is half there: " << lines << " lines";
        }
        EXPECT_EQ(scalar(c, "select count(*) from (select 1 from pokladna group by pokdoklad having count(*) <> " +
                                std::to_string(kLines) + " or count(distinct text) <> 1) d"),
                  0)
            << "a number shared or a voucher split";
        EXPECT_EQ(scalar(c, "select count(*) from (select 1 from pokladna group by cidok having count(distinct "
                            "pokdoklad) > 1) d"),
                  0);
        digests.push_back(pokladnaDigest(c));
    };
    check(0);
    check(1);
    EXPECT_GT(storedBy[0] + storedBy[1], 2 * 10) << "the survivors went on committing";

    restartMissingNodes(database.cluster());
    check(kKilled);
    EXPECT_EQ(digests[1], digests[0]);
    EXPECT_EQ(digests[2], digests[0]) << "the node that came back holds the same rows";
    db::Connection c = database.checker(kKilled);
    auto size = c.query("show status like 'wsrep_cluster_size'");
    ASSERT_TRUE(size.next());
    EXPECT_EQ(size.text("Value"), "3");
}

}  // namespace
