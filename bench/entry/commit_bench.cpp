// The commit of a three-line voucher (no EET line) on a million-line cash
// book, as a ratio to the same statements sent bare on the same connection.
//
//   entry-bench [--database NAME] [--lines N] [benchmark options]
//
// Each of the 50 repetitions is one commit; the voucher is written into the
// working table beforehand, outside the measured time, by the steps the
// entry window runs for its lines. The vouchers of the run are deleted at
// its end. Database and server as for balance-bench.

#include "appcommon/sqlvalues.h"
#include "benchdb/benchdb.h"
#include "benchdb/medianreporter.h"
#include "entry/voucher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <map>

namespace {

const QString kCentre = QStringLiteral("01");
const QString kIdnt = QStringLiteral("9");
const QString kW = QStringLiteral("_poklbench");
// Marks the lines of this program, so that the end of a run finds them.
const QString kIssuer = QStringLiteral("entry-bench");
constexpr int kCommits = 50;
constexpr double kBudget = 1.5;

db::Param txt(const QString &s)
{
    return sqlvalues::text(s);
}

// Three receipt lines of 121 at 21 %, numbered and completed as "Zapsat"
// leaves them before the commit.
void writeVoucher(db::Connection &c)
{
    const QDate today = QDate::currentDate();
    const entry::TypeEntry type = entry::TypeEntry::parse(QStringLiteral("P1 Tržba;211;601;343;548;V;;N"));
    entry::createWorkingTableForNewVoucher(c, kW, kCentre, today);
    entry::VoucherNumber number;
    for (int line = 1; line <= 3; ++line) {
        if (line > 1)
            entry::prepareNextLine(c, kW, {line, QStringLiteral("P"), today, today, QString(), kCentre, number});
        entry::LineValues l = *entry::lastLine(c, kW);
        l.pohyb = QStringLiteral("P");
        l.typ = type.code();
        l.predko = type.text;
        l.eet = type.eet;
        l.text = QStringLiteral("Tržba");
        l.kc = 121;
        l.zakl = 100;
        l.dan = 21;
        entry::postLine(c, kW, l);
        entry::LineCompletion done;
        done.rate = 21;
        done.number = number = entry::nextVoucherNumber(c, kCentre, kIdnt, today);
        done.now = QDateTime::currentDateTime();
        done.voucherDate = today;
        done.vystavil = kIssuer;
        done.centre = kCentre;
        done.type = type;
        entry::completeLine(c, kW, line, done);
    }
}

// What the window passes for a cash desk with EET on; the voucher has no
// EET line, so the hand-off is never called.
entry::CommitSettings settings()
{
    entry::CommitSettings s;
    s.centre = kCentre;
    s.identifier = kIdnt;
    s.balanceBefore = 0;
    s.eetActive = true;
    s.handoff = [](QString *message) {
        *message = QStringLiteral("no EET line expected");
        return false;
    };
    return s;
}

void commit(db::Connection &c)
{
    const entry::CommitResult r = entry::commitVoucher(c, kW, settings());
    if (r.status != entry::CommitStatus::Stored)
        throw std::runtime_error("commit refused: " + r.message.toStdString());
}

// The statements commitVoucher sends for such a voucher, in its order and
// with its parameters, without anything around them.
void bareStatements(db::Connection &c)
{
    const std::string w = sqlvalues::tableName(kW);
    const int year = QDate::currentDate().year();
    c.query("select count(typ) as celkt from " + w + " where pohyb = 'P' group by eet");
    c.query("select sum(if(pohyb = 'P', kc, kc * -1)) as celkemdoklad from " + w);
    auto cluster = c.query("select @@wsrep_on as c, @@session.wsrep_sync_wait as w");
    const bool onCluster = cluster.next() && cluster.toInt("c") == 1;
    c.execute("set transaction isolation level read committed");
    c.execute("start transaction");
    if (onCluster)
        c.execute("set session wsrep_sync_wait = 15, wsrep_trx_fragment_unit = 'statements', "
                  "wsrep_trx_fragment_size = 1");
    c.execute("set statement innodb_lock_wait_timeout = 5 for insert into pokl_cislovani (stredisko, zmeny) "
              "values (?, 1) on duplicate key update zmeny = zmeny + 1",
              {txt(kCentre)});
    if (onCluster)
        c.execute("set session wsrep_sync_wait = ?, wsrep_trx_fragment_size = 0", {db::integer(cluster.toInt("w"))});
    const QDateTime now = QDateTime::currentDateTime();
    c.execute("update " + w + " set datum = ?",
              {db::DateTime{now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                            now.time().minute(), now.time().second(), false}});
    c.query("select year(zedne) as dendokladu, year(datum) as denporizeni from " + w);
    c.execute("delete from " + w + " where kc = 0");
    c.query("select cidok, cidokrok, zedne from " + w + " order by cislo");
    c.query("select max(cidok) as mcidok from pokladna where cidok < 99999 and stredisko = ?", {txt(kCentre)});
    c.query("select max(cidokrok) as mcidok from pokladna where cidok < 99999 and stredisko = ? and zedne >= ? and "
            "zedne <= ?",
            {txt(kCentre), db::DateTime{year, 1, 1, 0, 0, 0, true}, db::DateTime{year, 12, 31, 0, 0, 0, true}});
    c.query("select eet from " + w + " where eet = 'A'");
    c.executeScript("insert into pokladna select * from " + w + ";");
    c.commit();
}

void removeOwnVouchers(db::Connection &c)
{
    c.execute("delete from pokladna where stredisko = ? and vystavil = ?", {txt(kCentre), txt(kIssuer)});
    c.execute("drop table if exists " + sqlvalues::tableName(kW));
}

// One commit per repetition; writing the voucher is not measured.
void measure(benchmark::State &state, db::Connection &c, void (*run)(db::Connection &))
{
    for (auto _ : state) {
        writeVoucher(c);
        const auto start = std::chrono::steady_clock::now();
        run(c);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

int main(int argc, char **argv)
{
    benchdb::Options options = benchdb::parseArguments(argc, argv);
    int restCount = static_cast<int>(options.rest.size());

    db::Connection c;
    try {
        benchdb::prepare(options, "entry-bench");
        c.connect(benchdb::serverOptions(options.database));
        c.execute("set sql_mode=\"\"");
        removeOwnVouchers(c);  // a run that was stopped half-way
        c.execute("analyze table pokladna");
        // Warm the buffer pool and the statement paths of both variants.
        for (int i = 0; i < 3; ++i) {
            writeVoucher(c);
            commit(c);
            writeVoucher(c);
            bareStatements(c);
        }
    } catch (const std::exception &e) {
        std::cerr << "entry-bench: " << e.what() << "\n";
        return 1;
    }

    for (const auto &[name, run] : {std::pair{"commit", &commit}, std::pair{"bare_statements", &bareStatements}})
        benchmark::RegisterBenchmark(name, [&c, run = run](benchmark::State &state) { measure(state, c, run); })
            ->Iterations(1)
            ->Repetitions(kCommits)
            ->UseManualTime()
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&restCount, options.rest.data());
    benchdb::MedianReporter reporter;
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception &e) {
        std::cerr << "entry-bench: " << e.what() << "\n";
        status = 1;
    }
    benchmark::Shutdown();
    try {
        removeOwnVouchers(c);
    } catch (const std::exception &e) {
        std::cerr << "entry-bench: the run's vouchers stay in centre 01: " << e.what() << "\n";
    }
    if (status != 0 || !reporter.medians.count("commit") || !reporter.medians.count("bare_statements"))
        return 1;

    const double commitMs = reporter.medians["commit"];
    const double bareMs = reporter.medians["bare_statements"];
    const double ratio = commitMs / bareMs;
    std::cout << std::fixed << std::setprecision(3) << "\nThree-line voucher, " << options.lines
              << " lines, centre 01, median of " << kCommits << " commits:\n"
              << "  commit           " << commitMs << " ms\n"
              << "  bare statements  " << bareMs << " ms\n"
              << "  ratio            " << std::setprecision(2) << ratio << "  (budget " << kBudget
              << (ratio <= kBudget ? ", ok)" : ", OVER)") << "\n";
    return ratio <= kBudget ? 0 : 1;
}
