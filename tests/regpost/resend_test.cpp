// Modes 2 and 3: which sales are pending, and sending them again.

#include "dbfixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <thread>

using namespace regpost_test;
using eetsim_test::LogField;

namespace {

using regpost_test::PrintTo;

struct ScopeCase {
    const char *name;
    const char *argument;
    const char *answer;
};

class RegpostPendingCount : public RegpostDb, public ::testing::WithParamInterface<ScopeCase> {};

// Pending: not accepted, and the latest attempt over a minute old by the
// server's clock, or never tried with a sale over a minute old (its run
// ended before the send); of every premises with "true", else of IdProvoz 11.
TEST_P(RegpostPendingCount, CountsFailedSalesAMinuteOld)
{
    configure();
    insertSent("11", "K1", "p11", 120);
    insertSent("11", "K2", "p11-other-register", 600);
    insertSent("22", "K9", "p22", 120);
    insertSent("11", "K1", "recent", 20);
    insertSent("11", "K1", "accepted", 300, true);
    insertSent("11", "K1", "never-sent", std::nullopt);
    insertUntried("22", "K9", "untried-p22", 90);
    // Its run may still be sending it.
    insertUntried("11", "K1", "untried-just-now", 20);

    const auto run = folder.run(GetParam().argument);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.answer(), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Regpost, RegpostPendingCount,
                         ::testing::Values(ScopeCase{"FlagLower", "2|true", "5"},
                                           ScopeCase{"FlagCapitalised", "2|True", "5"},
                                           ScopeCase{"FlagUpper", "2|TRUE", "5"}, ScopeCase{"FlagMissing", "2", "3"},
                                           ScopeCase{"FlagEmpty", "2|", "3"}, ScopeCase{"FlagFalse", "2|false", "3"},
                                           ScopeCase{"FlagLonger", "2|truex", "3"}),
                         caseName<RegpostPendingCount::ParamType>);

TEST_F(RegpostPendingCount, AFailedSendCountsOnlyAMinuteLater)
{
    configure();  // no service listens at the configured URL
    const auto sale = folder.run(saleArgument("late/1"));
    ASSERT_EQ(sale.exitCode, 0) << sale.errors;
    ASSERT_EQ(sale.answer().size(), 344u);

    EXPECT_EQ(folder.run("2|true").answer(), "0");
    auto &c = database.connection();
    c.execute("update eet set dat_odesl = now() - interval 59 second");
    EXPECT_EQ(folder.run("2|true").answer(), "0");
    c.execute("update eet set dat_odesl = now() - interval 61 second");
    EXPECT_EQ(folder.run("2|true").answer(), "1");
}

struct ResendCase {
    const char *name;
    const char *argument;
    std::string fault;  // eet-sim fault for every request
    const char *answer;
    std::set<std::string> accepted;   // receipts that obtain a FIK
    std::set<std::string> attempted;  // receipts sent (or tried) again
};

class RegpostResend : public RegpostDb, public ::testing::WithParamInterface<ResendCase> {};

TEST_P(RegpostResend, SendsPendingSalesUnderTheirOwnIds)
{
    const ResendCase &c = GetParam();
    eetsim_test::SimOptions o;
    o.fault = c.fault;
    o.delayMs = 400;
    startSim(o);
    // The time-out of regpost.ini is shorter than the delayed answer; a
    // re-send waits 5000 ms whatever it says.
    configure({{"Timeout", "100"}, {"IdKasa", "K1"}});
    const std::map<std::string, std::int64_t> ids{
        {"own", insertSent("11", "K2", "own", 120)},
        {"other-DELAY", insertSent("22", "K9", "other-DELAY", 120)},
        {"again-TEMP", insertSent("11", "K1", "again-TEMP", 120)},
        // The client keeps refused amounts at their earlier value; this sale
        // must not go out with the amount of the one before.
        {"huge", insertSent("11", "K1", "huge", 120, false, "1234.5", "-80", "500000000")},
        {"recent", insertSent("11", "K1", "recent", 20)},
        {"accepted", insertSent("11", "K1", "accepted", 300, true)},
        // Left behind by runs that ended before the send; the newer one's
        // run may still be under way.
        {"untried", insertUntried("11", "K3", "untried", 90)},
        {"untried-just-now", insertUntried("11", "K1", "untried-just-now", 20)},
    };
    database.connection().execute(
        "update eet set dat_prijeti = '2001-02-03 04:05:06' where uctenka_cislo = 'again-TEMP'");
    const auto before = rows();

    const auto run = folder.run(c.argument);

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.answer(), c.answer);

    std::set<std::string> logged;
    for (const auto &sent : simLog()) {
        const std::string receipt = sent[LogField::kPoradCis];
        logged.insert(receipt);
        auto r = rows("id = ?", {db::integer(ids.at(receipt))});
        ASSERT_TRUE(r.next());
        EXPECT_EQ(sent[LogField::kIdProvoz], r.text("idprovoz")) << receipt;
        EXPECT_EQ(sent[LogField::kIdPokl], r.text("idkasa")) << receipt;
        EXPECT_EQ(sent[LogField::kPrvniZaslani], "false");
        EXPECT_EQ(sent[LogField::kCelkTrzba], "1234.50");
        EXPECT_EQ(sent[LogField::kCerpZuct], "-80.00");
        EXPECT_EQ(sent[LogField::kZaklDan1], "1000.00");
        EXPECT_EQ(r.text("fik"), sent[LogField::kFik]);
        EXPECT_EQ(r.text("pkp"), sent[LogField::kPkp]);
        EXPECT_TRUE(r.isNull("chyba"));
        EXPECT_FALSE(r.isNull("dat_prijeti"));
    }
    EXPECT_EQ(logged, c.accepted);

    auto after = rows();
    for (std::size_t i = 0; i < after.rowCount(); ++i) {
        const std::string receipt = after.text(i, after.column("uctenka_cislo"));
        SCOPED_TRACE(receipt);
        const auto col = [&](const char *name) { return after.text(i, after.column(name)); };
        const auto old = [&](const char *name) { return before.text(i, before.column(name)); };
        if (!c.attempted.count(receipt)) {
            for (const char *name : {"dat_odesl", "prvni_zaslani", "pkp", "chyba", "fik"})
                EXPECT_EQ(col(name), old(name)) << name;
            continue;
        }
        EXPECT_EQ(col("prvni_zaslani"), "N");
        EXPECT_NE(col("dat_odesl"), old("dat_odesl"));
        if (c.accepted.count(receipt))
            continue;
        // Failed again: the error is new, FIK and reception time untouched.
        EXPECT_TRUE(after.isNull(i, after.column("fik")));
        EXPECT_EQ(col("dat_prijeti"), old("dat_prijeti"));
        EXPECT_NE(col("chyba"), "old");
        EXPECT_FALSE(col("chyba").empty());
    }

    // A sale that failed again is pending again only a minute later.
    const std::string count = "2" + std::string(c.argument).substr(1);
    EXPECT_EQ(folder.run(count).answer(), "0");
    database.connection().execute(
        "update eet set dat_odesl = now() - interval 61 second where fik is null and prvni_zaslani = 'N'");
    EXPECT_EQ(folder.run(count).answer(), std::to_string(c.attempted.size() - c.accepted.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Regpost, RegpostResend,
    ::testing::Values(
        ResendCase{"AllPremises",
                   "3|true",
                   "",
                   "3",
                   {"own", "other-DELAY", "untried"},
                   {"own", "other-DELAY", "again-TEMP", "huge", "untried"}},
        ResendCase{"OwnPremises", "3", "", "2", {"own", "untried"}, {"own", "again-TEMP", "huge", "untried"}},
        ResendCase{"NoneAccepted", "3|true", "temp", "0", {}, {"own", "other-DELAY", "again-TEMP", "huge", "untried"}}),
    caseName<RegpostResend::ParamType>);

TEST_F(RegpostResend, NothingPendingAnswersZero)
{
    startSim();
    configure();
    insertSent("11", "K1", "recent", 20);
    const auto run = folder.run("3|true");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.answer(), "0");
}

// Two workstations closing at the same moment: each pending sale goes out
// once.
TEST_F(RegpostResend, RunsSideBySideSendEachSaleOnce)
{
    eetsim_test::SimOptions o;
    o.delayMs = 100;
    startSim(o);
    configure();
    for (int i = 0; i < 6; ++i)
        insertSent("11", "K1", "side-" + std::to_string(i) + "-DELAY", 120);
    RegpostFolder second;
    second.writeIni(readAll(folder.ini()));
    ::chmod(second.ini().c_str(), 0600);

    const auto a = folder.start("3|true");
    const auto b = second.start("3|true");
    const auto ra = folder.finish(a);
    const auto rb = second.finish(b);

    ASSERT_EQ(ra.exitCode, 0) << ra.errors;
    ASSERT_EQ(rb.exitCode, 0) << rb.errors;
    EXPECT_EQ(std::stoi(ra.answer()) + std::stoi(rb.answer()), 6);
    std::multiset<std::string> receipts;
    for (const auto &sent : simLog())
        receipts.insert(sent[LogField::kPoradCis]);
    EXPECT_EQ(receipts.size(), 6u);
    EXPECT_EQ(std::set<std::string>(receipts.begin(), receipts.end()).size(), 6u);
}

// Pending sales over a minute old, receipts "<prefix><n>" for n in 1..count;
// every seventh one ("-TEMP") the service refuses for a while.
void insertPending(db::Connection &c, int count, const std::string &prefix, const std::string &suffix = "")
{
    c.execute("insert into eet (idkasa, idprovoz, uctenka_cislo, dat_trzby, celk_trzba, zakl_dan1, dan1, "
              "dat_odesl, pkp, chyba) "
              "select 'K1', '11', concat(?, seq, if(seq % 7 = 0, '-TEMP', ''), ?), '2017-01-10 10:00:00', 121, "
              "100, 21, now() - interval 2 minute, 'old', 'old' from seq_1_to_" +
                  std::to_string(count),
              {db::text(prefix), db::text(suffix)});
}

// Over many batches, with refusals among the acceptances, as two runs take
// turns with the rows: each accepted sale went out once, and each row holds
// the outcome of its own sale.
TEST_F(RegpostResend, RunsSideBySideSendEachOfManySalesOnce)
{
    constexpr int kSales = 150;
    startSim();
    configure();
    insertPending(database.connection(), kSales, "many-");
    RegpostFolder second;
    second.writeIni(readAll(folder.ini()));
    ::chmod(second.ini().c_str(), 0600);

    const auto a = folder.start("3|true");
    const auto b = second.start("3|true");
    const auto ra = folder.finish(a);
    const auto rb = second.finish(b);

    ASSERT_EQ(ra.exitCode, 0) << ra.errors;
    ASSERT_EQ(rb.exitCode, 0) << rb.errors;
    const int refused = kSales / 7;
    EXPECT_EQ(std::stoi(ra.answer()) + std::stoi(rb.answer()), kSales - refused);
    std::map<std::string, std::vector<std::string>> fiks;
    for (const auto &sent : simLog())
        fiks[sent[LogField::kPoradCis]].push_back(sent[LogField::kFik]);
    EXPECT_EQ(fiks.size(), static_cast<std::size_t>(kSales - refused));
    auto r = rows();
    ASSERT_EQ(r.rowCount(), static_cast<std::size_t>(kSales));
    while (r.next()) {
        const std::string receipt = r.text("uctenka_cislo");
        SCOPED_TRACE(receipt);
        EXPECT_EQ(r.text("prvni_zaslani"), "N");
        if (receipt.ends_with("-TEMP")) {
            EXPECT_TRUE(r.isNull("fik"));
            EXPECT_NE(r.text("chyba").find("kod -1"), std::string::npos) << r.text("chyba");
            continue;
        }
        ASSERT_EQ(fiks[receipt].size(), 1u) << "sent once";
        EXPECT_EQ(r.text("fik"), fiks[receipt].front());
        EXPECT_TRUE(r.isNull("chyba"));
        EXPECT_FALSE(r.isNull("dat_prijeti"));
    }
}

// A run killed while it sends leaves every row Accepted with the FIK the
// service gave, or Failed, to be sent by a later run: no sale is lost, and
// a sale whose FIK was stored is not sent again.
TEST_F(RegpostResend, AKilledRunLosesNoSale)
{
    constexpr int kSales = 200;
    eetsim_test::SimOptions o;
    o.delayMs = 20;
    startSim(o);
    configure();
    insertPending(database.connection(), kSales, "killed-", "-DELAY");

    const auto started = folder.start("3|true");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (simLog().size() < 30 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(started.first, SIGKILL);
    folder.finish(started);
    // The statement it sent last may still be under way on the server.
    auto &c = database.connection();
    for (int i = 0; i < 1000; ++i) {
        auto others = c.query("select count(*) as n from information_schema.processlist "
                              "where id <> connection_id() and db = database()");
        if (others.next() && others.toInt("n") == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::map<std::string, std::string> firstRun;
    for (const auto &sent : simLog())
        firstRun[sent[LogField::kPoradCis]] = sent[LogField::kFik];
    ASSERT_GE(firstRun.size(), 30u);
    std::set<std::string> stored;
    {
        auto r = rows();
        while (r.next()) {
            const std::string receipt = r.text("uctenka_cislo");
            SCOPED_TRACE(receipt);
            if (r.isNull("fik")) {
                EXPECT_FALSE(r.isNull("dat_odesl"));
                EXPECT_FALSE(r.isNull("chyba"));
                continue;
            }
            stored.insert(receipt);
            EXPECT_EQ(r.text("fik"), firstRun[receipt]);
            EXPECT_TRUE(r.isNull("chyba"));
            EXPECT_FALSE(r.isNull("dat_prijeti"));
        }
    }

    // A minute later the rest goes out.
    c.execute("update eet set dat_odesl = now() - interval 61 second where fik is null");
    c.execute("update eet set uctenka_cislo = replace(uctenka_cislo, '-TEMP', '') where fik is null");
    const auto again = folder.run("3|true");
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(std::stoi(again.answer()), kSales - static_cast<int>(stored.size()));

    std::map<std::string, int> sends;
    for (const auto &sent : simLog())
        ++sends[sent[LogField::kPoradCis]];
    for (const std::string &receipt : stored)
        EXPECT_EQ(sends[receipt], 1) << receipt << " was stored as accepted and sent again";
    auto r = rows("isnull(fik) or chyba is not null");
    EXPECT_EQ(r.rowCount(), 0u) << "every sale accepted in the end";
}

}  // namespace
