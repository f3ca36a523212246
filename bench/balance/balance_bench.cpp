// Balance sums and numbering maxima on a million-line cash book, each as a
// ratio to a full scan of pokladna in the same run.
//
//   balance-bench [--database NAME] [--lines N] [benchmark options]
//
// The database (default "bench_pokladna") is created from db/schema.sql and
// filled by pokladna-gen when it holds fewer than N lines (default 1000000).
// The server comes from POKLADNA_TEST_DB_* (see scripts/db).

#include "benchdb/benchdb.h"
#include "benchdb/medianreporter.h"
#include "entry/numbering.h"
#include "register/balance.h"

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <map>

namespace {

// One centre, day and year for all cases, so every run asks for the same rows. The centre "01" is
// one that pokladna-gen fills, its codes being two digits counted from 01.
const QString kCentre = QStringLiteral("01");
const QDateTime kDayFrom(QDate(2025, 6, 16), QTime(0, 0, 0));
const QDateTime kDayTo(QDate(2025, 6, 16), QTime(23, 59, 59));
constexpr int kYear = 2025;
// The named indexes are ruled out so that the sum has to be taken from the table itself; an index
// covering the query would make the yardstick cheaper and every ratio worse.
const char *kFullScan =
    "select sum(kc) from pokladna ignore index (ix_pokladna_saldo, ix_pokladna_obdobi, ix_pokladna_stav)";

}  // namespace

int main(int argc, char **argv)
{
    benchdb::Options options = benchdb::parseArguments(argc, argv);
    const std::string &database = options.database;
    const long long lines = options.lines;
    std::vector<char *> &rest = options.rest;
    int restCount = static_cast<int>(rest.size());

    db::Connection c;
    try {
        benchdb::prepare(options, "balance-bench");
        c.connect(benchdb::serverOptions(database));
        c.execute("set sql_mode=\"\"");
        // Fresh statistics after a bulk load; the optimizer chooses its indexes by them, and the
        // cases measure that choice.
        c.execute("analyze table pokladna");
    } catch (const std::exception &e) {
        std::cerr << "balance-bench: " << e.what() << "\n";
        return 1;
    }

    struct Case {
        const char *name;
        double budget;  // of the full scan; 0 = for information only
        std::function<void()> run;
    };
    using registry::Payment;
    // The budget is a share of the full scan's median: 0.1 allows a tenth, 0.01 a hundredth. The
    // year-function variant has budget 0, so it is printed beside max_cidokrok for comparison and
    // cannot fail the run.
    const std::vector<Case> cases = {
        {"full_scan", 0, [&] { c.query(kFullScan); }},
        {"cash_balance", 0.1, [&] { registry::balanceTotal(c, kCentre, Payment::Cash); }},
        {"card_balance", 0.1, [&] { registry::balanceTotal(c, kCentre, Payment::Card); }},
        {"period_cash", 0.1, [&] { registry::periodTotal(c, kCentre, Payment::Cash, kDayFrom, kDayTo); }},
        {"period_card", 0.1, [&] { registry::periodTotal(c, kCentre, Payment::Card, kDayFrom, kDayTo); }},
        {"new_voucher_balance", 0.1, [&] { registry::voucherStartBalance(c, kCentre); }},
        {"max_cidok", 0.01, [&] { entry::nextCidok(c, kCentre); }},
        {"max_cidokrok", 0.01, [&] { entry::nextCidokrok(c, kCentre, kYear); }},
        {"max_cidokrok_year_function", 0,
         [&] {
             c.query("select max(cidokrok) as mcidok from pokladna where cidok < 99999 and stredisko = ? and "
                     "year(zedne) = 2025",
                     {db::text("01")});
         }},
    };
    // The registered lambda keeps a reference to the element, so the vector has to live,
    // unchanged, until RunSpecifiedBenchmarks has returned.
    for (const Case &k : cases) {
        k.run();  // warm the buffer pool
        benchmark::RegisterBenchmark(k.name,
                                     [&k](benchmark::State &state) {
                                         for (auto _ : state)
                                             k.run();
                                     })
            ->Repetitions(9)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
    }

    // Google Benchmark sees only what parseArguments left over; it would not know --database and
    // --lines.
    benchmark::Initialize(&restCount, rest.data());
    benchdb::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double scan = reporter.medians["full_scan"];
    bool withinBudget = true;
    std::cout << "\nMedian as a ratio to the full scan (" << std::fixed << std::setprecision(2) << scan << " ms), "
              << lines << " lines, centre 01:\n";
    for (const Case &k : cases) {
        // A case without a median did not run, for instance because a benchmark filter left it
        // out; it is neither printed nor judged.
        if (std::string(k.name) == "full_scan" || !reporter.medians.count(k.name))
            continue;
        const double ratio = reporter.medians[k.name] / scan;
        // With a scan of 200 ms, a max_cidok of 1.5 ms gives 0.0075 and passes 0.01, while a
        // cash_balance of 25 ms gives 0.125 against 0.1, prints OVER and turns the exit code to 1.
        const bool ok = k.budget == 0 || ratio <= k.budget;
        withinBudget = withinBudget && ok;
        std::cout << "  " << std::left << std::setw(28) << k.name << std::right << std::setw(10) << std::setprecision(4)
                  << ratio;
        if (k.budget > 0)
            std::cout << "  (budget " << std::setprecision(2) << k.budget << (ok ? ", ok)" : ", OVER)");
        std::cout << "\n";
    }
    return withinBudget ? 0 : 1;
}
