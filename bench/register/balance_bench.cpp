// Balance sums and numbering maxima on a million-line cash book, each as a
// ratio to a full scan of pokladna in the same run.
//
//   balance-bench [--database NAME] [--lines N] [benchmark options]
//
// The database (default "bench_pokladna") is created from db/schema.sql and
// filled by pokladna-gen when it holds fewer than N lines (default 1000000).
// The server comes from POKLADNA_TEST_DB_* (see scripts/db).

#include "entry/numbering.h"
#include "register/balance.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Makes sure a large enough test database exists, then times the balance and numbering calls
// against a full scan of pokladna and turns missed budgets into the exit code. main prepares the
// data, opens the one connection that the cases share, and registers each case with Google
// Benchmark. RatioReporter collects the medians during the run, and the closing table divides them
// by the median of full_scan. The data must be ready before the cases are registered, because each
// is run once at that point.
extern char **environ;

namespace {

const QString kCentre = QStringLiteral("01");
const QDateTime kDayFrom(QDate(2025, 6, 16), QTime(0, 0, 0));
const QDateTime kDayTo(QDate(2025, 6, 16), QTime(23, 59, 59));
constexpr int kYear = 2025;
// The hint bars the three named indexes, so the sum cannot be read from one of them; that would
// make the yardstick cheaper and all the ratios larger.
const char *kFullScan = "select sum(kc) from pokladna ignore index (ix_pokladna_saldo, ix_pokladna_obdobi, ix_pokladna_stav)";

db::ConnectOptions serverOptions(const std::string &database)
{
    // An empty variable counts as unset and takes the default too.
    auto env = [](const char *n, const char *d) {
        const char *v = std::getenv(n);
        return std::string(v && *v ? v : d);
    };
    db::ConnectOptions o;
    o.host = env("POKLADNA_TEST_DB_HOST", "127.0.0.1");
    o.port = static_cast<unsigned>(std::stoul(env("POKLADNA_TEST_DB_PORT", "3306")));
    o.user = env("POKLADNA_TEST_DB_USER", "root");
    o.password = env("POKLADNA_TEST_DB_PASSWORD", "");
    o.database = database;
    o.compress = false;
    return o;
}

std::string ownFolder()
{
    char buf[4096];
    // readlink adds no terminating null, so the string is built from the returned length; a
    // failure gives an empty path. A program at /build/bench/balance-bench yields /build/bench,
    // where pokladna-gen is looked for whatever the current directory is.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// Keeps a database that already holds enough lines. One with fewer loses the five tables dropped
// below and is filled afresh, so --database should not name one whose lines matter.
void prepare(const std::string &database, long long lines)
{
    // The database may not exist yet, so a separate connection creates it before c connects to it
    // by name.
    db::Connection admin;
    admin.connect(serverOptions(""));
    admin.execute("create database if not exists " + db::quoteIdentifier(database) +
                  " character set cp1250 collate cp1250_general_ci");
    db::Connection c;
    c.connect(serverOptions(database));
    bool ready = false;
    // In a database just created the count fails for want of the table; that error means "not
    // ready", and the code below builds the tables.
    try {
        db::ResultSet r = c.query("select count(*) from pokladna");
        ready = r.next() && r.toInt(0, 0) >= lines;
    } catch (const db::Error &) {
    }
    if (ready)
        return;
    std::cerr << "balance-bench: filling " << database << " with " << lines << " lines\n";
    std::ifstream schema(std::string(POKLADNA_SOURCE_DIR) + "/db/schema.sql");
    std::stringstream text;
    text << schema.rdbuf();
    c.executeScript("drop table if exists pokladna, pokl_typd, pokl_eet, historiem, eet");
    c.executeScript(text.str());

    const std::string gen = ownFolder() + "/pokladna-gen";
    const std::string count = std::to_string(lines);
    // The array holds pointers into gen, database and count, so these strings must live until
    // posix_spawn returns; the null marks its end.
    const char *argv[] = {gen.c_str(), "--database", database.c_str(), "--lines", count.c_str(), "--centres", "10",
                          nullptr};
    // posix_spawn returns an error number, 0 meaning success. Passing environ hands the
    // POKLADNA_TEST_DB_* variables down to the generator.
    pid_t pid = 0;
    if (posix_spawn(&pid, gen.c_str(), nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        throw std::runtime_error("cannot start " + gen);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status is meaningful only after a normal exit, so a generator killed by a signal is
    // caught by the first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("pokladna-gen failed");
}

// Keeps the median of every benchmark for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each benchmark arrives as several aggregates, of which only the median is kept. The key is
    // the bare function name, without suffixes such as the repetition count, so main can look it
    // up by Case::name.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char **argv)
{
    std::string database = "bench_pokladna";
    long long lines = 1000000;
    std::vector<char *> rest{argv[0]};
    // Takes out the two options known here and leaves the rest, with the program name first, for
    // benchmark::Initialize. An option given last without its value is passed on as well.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--database" && i + 1 < argc)
            database = argv[++i];
        else if (a == "--lines" && i + 1 < argc)
            lines = std::stoll(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());

    db::Connection c;
    try {
        prepare(database, lines);
        c.connect(serverOptions(database));
        c.execute("set sql_mode=\"\"");
        // Refreshes the index statistics, on which the server bases its choice of index after a
        // large fill.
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
             // Wrapping zedne in year() keeps the server from using an index range on that column.
             // With a budget of 0 the ratio is printed but cannot fail the run.
             c.query("select max(cidokrok) as mcidok from pokladna where cidok < 99999 and stredisko = ? and "
                     "year(zedne) = 2025",
                     {db::text("01")});
         }},
    };
    for (const Case &k : cases) {
        k.run();  // warm the buffer pool
        // The lambda keeps a reference to k until the benchmarks run further down; that holds
        // because cases is const and lives to the end of main.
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

    benchmark::Initialize(&restCount, rest.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double scan = reporter.medians["full_scan"];
    bool withinBudget = true;
    std::cout << "\nMedian as a ratio to the full scan (" << std::fixed << std::setprecision(2) << scan
              << " ms), " << lines << " lines, centre 01:\n";
    for (const Case &k : cases) {
        // A benchmark filter on the command line can leave a case without a median; it is then
        // left out of the table.
        if (std::string(k.name) == "full_scan" || !reporter.medians.count(k.name))
            continue;
        const double ratio = reporter.medians[k.name] / scan;
        // With a scan of 400 ms, a balance of 30 ms gives 0.075 and passes a budget of 0.1, while
        // 50 ms gives 0.125 and is OVER. One miss fails the run, but the remaining rows are still
        // printed.
        const bool ok = k.budget == 0 || ratio <= k.budget;
        withinBudget = withinBudget && ok;
        std::cout << "  " << std::left << std::setw(28) << k.name << std::right << std::setw(10)
                  << std::setprecision(4) << ratio;
        if (k.budget > 0)
            std::cout << "  (budget " << std::setprecision(2) << k.budget << (ok ? ", ok)" : ", OVER)");
        std::cout << "\n";
    }
    return withinBudget ? 0 : 1;
}
