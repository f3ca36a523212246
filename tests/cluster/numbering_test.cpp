// Workstations of one centre on three different nodes of the cluster,
// committing vouchers and reversing them at the same time: every voucher is
// stored once, whole, under numbers no other voucher has, on every node.

#include "workstation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace clustertest;

namespace {

constexpr int kPerStation = 200;
// Counts the first press too: one attempt and at most two repeats.
constexpr int kPresses = 3;

struct RaceCase {
    const char *name;
    // Per workstation (on nodes 1, 2, 3): every n-th of its vouchers is a
    // reversal of a voucher stored before the race; 0 = none.
    std::array<int, kNodes> reverseEvery;
};

// GoogleTest finds this by the type's namespace and prints the case by name; without it, it would
// dump the bytes of the struct.
void PrintTo(const RaceCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClusterNumbering : public ::testing::TestWithParam<RaceCase> {
protected:
    // GoogleTest builds a new fixture object for each case, so each race gets its own
    // ClusterDatabase. The totals below count on no vouchers being there beforehand.
    ClusterDatabase database;
};

TEST_P(ClusterNumbering, WorkstationsOnThreeNodesNeverShareANumber)
{
    const RaceCase &rc = GetParam();
    std::vector<QString> sources;
    {
        db::Connection c = database.connect(0);
        // Six one-line vouchers to be reversed later. They are stored before the threads start,
        // and from then on sources is only read, so the stations share it without a lock.
        for (int i = 0; i < 6; ++i) {
            const auto r = commitVoucher(c, QStringLiteral("_pokl90"), QStringLiteral("zdroj"));
            ASSERT_EQ(r.status, entry::CommitStatus::Stored) << r.message.toStdString();
        }
        auto numbers = c.query("select pokdoklad from pokladna order by id");
        while (numbers.next())
            sources.push_back(QString::fromStdString(numbers.text("pokdoklad")));
    }

    std::atomic<int> stored{0};
    std::vector<std::string> failures(kNodes);
    const auto station = [&](int node) {
        try {
            db::Connection c = database.connect(node);
            const QString w = QStringLiteral("_pokl0%1").arg(node + 1);
            for (int i = 1; i <= kPerStation; ++i) {
                const int every = rc.reverseEvery[static_cast<std::size_t>(node)];
                // A cashier told that another workstation is numbering tries
                // again; anything else is a failure.
                if (every > 0 && i % every == 0) {
                    // Starting as busy makes the loop below run at least once.
                    auto s = corrections::ReversalStatus::NumberingBusy;
                    // The sources are taken in turn by i % 6. With every = 2 a station reverses
                    // sources 2, 4 and 0, with every = 3 sources 3 and 0, so one voucher is
                    // reversed many times and source 0 from two nodes.
                    for (int press = 0; press < kPresses && s == corrections::ReversalStatus::NumberingBusy; ++press)
                        s = reverse(c, w, sources[static_cast<std::size_t>(i) % sources.size()]);
                    if (s != corrections::ReversalStatus::Stored) {
                        failures[static_cast<std::size_t>(node)] = "a reversal was not stored";
                        return;
                    }
                } else {
                    const QString text = QStringLiteral("s%1-%2").arg(node + 1).arg(i);
                    // The helper fills the working table and commits it. A repeat calls
                    // entry::commitVoucher directly, because the helper would build the table anew
                    // instead of committing the one already filled.
                    auto r = commitVoucher(c, w, text);
                    for (int press = 1; press < kPresses && r.status == entry::CommitStatus::NumberingBusy; ++press)
                        r = entry::commitVoucher(c, w, commitSettings());  // "Přenést" again
                    if (r.status != entry::CommitStatus::Stored) {
                        failures[static_cast<std::size_t>(node)] = r.message.toStdString();
                        return;
                    }
                }
                // Counts commits and reversals of all stations, hence the atomic.
                ++stored;
            }
        } catch (const std::exception &e) {
            failures[static_cast<std::size_t>(node)] = e.what();
        }
    };
    std::vector<std::thread> stations;
    for (int node = 0; node < kNodes; ++node)
        stations.emplace_back(station, node);
    for (auto &t : stations)
        t.join();
    for (int node = 0; node < kNodes; ++node)
        EXPECT_EQ(failures[static_cast<std::size_t>(node)], "") << "workstation on node " << node + 1;
    EXPECT_EQ(stored.load(), kNodes * kPerStation);

    // 6 sources and 3 * 200 from the race make 606; a reversal is a voucher with numbers of its
    // own and counts like any other.
    const std::int64_t vouchers = static_cast<std::int64_t>(sources.size()) + kNodes * kPerStation;
    std::vector<std::string> digests;
    for (int node = 0; node < kNodes; ++node) {
        db::Connection c = database.checker(node);
        SCOPED_TRACE("node " + std::to_string(node + 1));
        EXPECT_EQ(scalar(c, "select count(*) from pokladna"), vouchers) << "none lost";
        EXPECT_EQ(scalar(c, "select count(distinct pokdoklad) from pokladna"), vouchers);
        EXPECT_EQ(scalar(c, "select count(distinct cidok) from pokladna"), vouchers);
        // 606 different numbers with 606 as the highest leave no gap when counting starts at 1.
        EXPECT_EQ(scalar(c, "select max(cidok) from pokladna"), vouchers) << "no number skipped";
        // Vouchers here have a single line, so two rows in one group mean two vouchers with the
        // same number in one centre and year.
        EXPECT_EQ(scalar(c, "select count(*) from (select 1 from pokladna group by stredisko, year(zedne), cidokrok "
                            "having count(*) > 1) d"),
                  0);
        // The year belongs to the number: 2023/5 and 2024/5 are different vouchers.
        EXPECT_EQ(scalar(c, "select count(distinct concat(year(zedne), '/', cidokrok)) from pokladna"), vouchers);
        // Equal counts could still hide different rows, so the contents are compared across the
        // nodes as well.
        digests.push_back(pokladnaDigest(c));
    }
    EXPECT_EQ(digests[1], digests[0]);
    EXPECT_EQ(digests[2], digests[0]);
}

// In the second case node 1 makes 100 reversals among its 200 vouchers, node 2 makes 66 and node 3
// none. The names become part of the test names, where GoogleTest allows no spaces.
INSTANTIATE_TEST_SUITE_P(Cluster, ClusterNumbering,
                         ::testing::Values(RaceCase{"Commits", {0, 0, 0}}, RaceCase{"CommitsAndReversals", {2, 3, 0}}),
                         [](const auto &p) { return std::string(p.param.name); });

}  // namespace
