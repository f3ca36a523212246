// What the reports read from the database: the voucher with the fiscal code
// the sender stored, and the opening and closing balances of the cash book.

#include "printing/cashbook.h"
#include "printing/voucher.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

using namespace printing;

// gtest builds a new fixture object, and with it a new TestDatabase, for each test. The tests fill
// pokladna through line() and eet by hand, then read the result back through readVoucher or
// cashBookBalances.
class PrintingDatabase : public ::testing::Test {
protected:
    db::Connection &c() { return database.connection(); }

    // Inserts one cash line with bound values. The till K1, the premises 11, eet 'A' and the pkp
    // are fixed, so an eet row must carry K1 and 11 to match. Left at their defaults, centre,
    // payment and rada2 make a line that the balances of centre 01 count.
    void line(const char *pokdoklad, const char *pohyb, double kc, const char *datum, const char *zedne,
              const char *centre = "01", const char *platba = "HOTOVĚ", int rada2 = 0)
    {
        c().execute("insert into pokladna (pokdoklad, pohyb, kc, datum, zedne, stredisko, platba, rada2, kasa, "
                    "provoz, eet, pkp) values (?, ?, ?, ?, ?, ?, ?, ?, 'K1', '11', 'A', 'pkp')",
                    {db::text(pokdoklad), db::text(pohyb), db::number(kc), db::text(datum), db::text(zedne),
                     db::text(centre), db::text(platba), db::integer(rada2)});
    }

    testsupport::TestDatabase database;
};

TEST_F(PrintingDatabase, TheFiscalCodeFromEetReachesEveryLineOfTheVoucherOnly)
{
    line("2024010001", "P", 100, "2024-03-05 09:00:00", "2024-03-05");
    line("2024010001", "P", 50, "2024-03-05 09:00:00", "2024-03-05");
    line("2024010002", "P", 70, "2024-03-05 10:00:00", "2024-03-05");
    // Neither row may match the voucher read next: the first has another voucher number, the
    // second the right number under premises 12.
    c().execute("insert into eet (idkasa, idprovoz, uctenka_cislo, fik) values ('K1', '11', '2024010002', 'fik-2'), "
                "('K1', '12', '2024010001', 'jiny-provoz')");

    std::vector<VoucherLine> lines = readVoucher(c(), QStringLiteral("2024010001"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].fik) << "no eet row of this premises: the PKP prints";
    EXPECT_EQ(lines[0].kc, 100);
    EXPECT_EQ(lines[1].kc, 50);

    c().execute("insert into eet (idkasa, idprovoz, uctenka_cislo, fik) values ('K1', '11', '2024010001', 'fik-1')");
    lines = readVoucher(c(), QStringLiteral("2024010001"));
    // value_or turns a missing code into a visible text, so that a line without one fails the
    // comparison instead of reading an empty optional.
    for (const VoucherLine &l : lines)
        EXPECT_EQ(l.fik.value_or(QStringLiteral("<null>")), "fik-1");
    auto other = c().query("select fik from pokladna where pokdoklad = '2024010002'");
    ASSERT_TRUE(other.next());
    EXPECT_TRUE(other.isNull("fik")) << "another voucher is not touched";

    EXPECT_TRUE(readVoucher(c(), QStringLiteral("\" or 1=1 -- ")).empty());
    // The drop comes last, since readVoucher needs the table: a failed lookup must surface as
    // db::Error, not as lines without a code.
    c().execute("drop table eet");
    EXPECT_THROW(readVoucher(c(), QStringLiteral("2024010001")), db::Error);
}

TEST_F(PrintingDatabase, BalancesAroundThePeriodByItsDateColumn)
{
    // Before the period, at its very start, within, at its end, after it.
    line("A", "P", 1000, "2024-02-28 12:00:00", "2024-02-28");
    // By entry time this falls on the first second of the period, so the opening stays 1000; by
    // document date it lies before it and the opening is 999. Closing is 909 either way: 1000 - 1
    // + 10 - 100.
    line("B", "V", 1, "2024-03-01 07:00:00", "2024-02-29");   // entered at the from time, dated before
    line("C", "P", 10, "2024-03-10 06:59:59", "2024-03-01");  // dated on the from date, entered later
    line("D", "V", 100, "2024-03-31 17:00:00", "2024-03-31");
    line("E", "P", 10000, "2024-03-31 17:00:01", "2024-04-01");
    // Not counted: card, second series; other centre counted only for "00".
    line("F", "P", 555, "2024-03-05 10:00:00", "2024-03-05", "01", "KARTOU");
    line("G", "P", 777, "2024-03-05 10:00:00", "2024-03-05", "01", "HOTOVĚ", 1);
    line("H", "P", 20000, "2024-03-05 10:00:00", "2024-03-05", "02");

    registry::Period period;
    period.from = QDate(2024, 3, 1);
    period.to = QDate(2024, 3, 31);
    period.timeFrom = QTime(7, 0, 0);
    period.timeTo = QTime(17, 0, 0);
    const struct {
        const char *name;
        const char *centre;
        bool byDocumentDate;
        double opening, closing;
    } cases[] = {
        {"entry time", "01", false, 1000, 1000 - 1 + 10 - 100},
        {"document date", "01", true, 1000 - 1, 1000 - 1 + 10 - 100},
        {"all centres", "00", false, 1000, 1000 - 1 + 10 - 100 + 20000},
        {"centre without cash", "03", false, 0, 0},
    };
    for (const auto &k : cases) {
        const CashBookBalances b =
            cashBookBalances(c(), QString::fromLatin1(k.centre), SelectionPeriod{period, k.byDocumentDate});
        EXPECT_DOUBLE_EQ(b.opening, k.opening) << k.name;
        EXPECT_DOUBLE_EQ(b.closing, k.closing) << k.name;
    }
}

}  // namespace
