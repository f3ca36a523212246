// The book summary against the lines it sums: after every kind of write the
// counts and totals read from it are those of pokladna itself; an older
// book is summed once; a summary that cannot be made leaves the lines
// writable and the totals read from them.
#include "register/balance.h"
#include "register/booksummary.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using registry::BookSource;
using registry::Payment;

class BookSummary : public ::testing::Test {
protected:
    db::Connection &c() { return database.connection(); }

    std::int64_t linesOf(char pohyb, const QString &centre)
    {
        std::int64_t n = 0;
        for (const registry::MonthCount &m : registry::listMonths(c(), pohyb, centre))
            n += m.lines;
        return n;
    }
    std::int64_t countedLines(char pohyb, const QString &centre)
    {
        std::string sql = "select count(*) from pokladna where pohyb = ?";
        std::vector<db::Param> params{db::text(std::string(1, pohyb))};
        if (centre != QLatin1String("00")) {
            sql += " and stredisko = ?";
            params.push_back(db::text(centre.toStdString()));
        }
        return c().query(sql, params).toInt(0, 0);
    }

    // Every figure the main window and a new voucher read, both ways.
    void expectSummaryAgrees(const std::string &step)
    {
        for (const QString &centre : {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("00")}) {
            SCOPED_TRACE(step + ", centre " + centre.toStdString());
            for (const Payment p : {Payment::Cash, Payment::Card})
                EXPECT_NEAR(registry::balanceTotal(c(), centre, p, BookSource::Summary),
                            registry::balanceTotal(c(), centre, p, BookSource::Lines), 1e-6);
            for (const char pohyb : {'P', 'V'})
                EXPECT_EQ(linesOf(pohyb, centre), countedLines(pohyb, centre));
            if (centre != QLatin1String("00")) {
                EXPECT_NEAR(registry::voucherStartBalance(c(), centre, BookSource::Summary),
                            registry::voucherStartBalance(c(), centre, BookSource::Lines), 1e-6);
            }
        }
    }

    void insert(const char *values)
    {
        c().execute(std::string("insert into pokladna (pohyb, kc, platba, rada2, stredisko, datum, zedne) values ") +
                    values);
    }

    testsupport::TestDatabase database;
};

TEST_F(BookSummary, AgreesWithTheLinesThroughEveryKindOfWrite)
{
    ASSERT_TRUE(registry::ensureBookSummary(c()));
    c().execute("set sql_mode = ''");
    // Cash in both spellings, card, no payment, the second series, no entry
    // time, a centre written with a blank after it, an amount with hellers.
    insert("('P', 100, 'HOTOVĚ', 0, '01', '2024-01-05 10:00', '2024-01-05'),"
           "('V', 30.5, 'hotově', 0, '01', '2024-01-31 23:59:59', '2024-01-31'),"
           "('P', 7, 'KARTA', 0, '02', null, '2024-01-06'),"
           "('P', 1, null, 0, '02', '2024-02-01', '2024-02-01'),"
           "('P', 50, 'HOTOVĚ', 1, '01', '2024-02-02', '2024-02-02'),"
           "('V', 0.1, 'HOTOVĚ', 0, '01 ', '2024-12-00 08:00', '2024-12-01')");
    expectSummaryAgrees("inserted");
    const auto summaryRows = [&] {
        return c()
            .query("select group_concat(concat_ws(',', stredisko, pohyb, mesic, rada2, platba, radku, kc) "
                   "order by 1) from pokl_souhrn")
            .text(0, 0);
    };
    const std::string before = summaryRows();
    // Codes and the posting date leave the summary as it was.
    c().execute("update pokladna set fik = 'f', pkp = 'p', datumzauct = now()");
    EXPECT_EQ(summaryRows(), before);

    const char *changes[] = {
        "update pokladna set kc = kc + 0.2 where kc = 100",
        "update pokladna set platba = 'KARTA' where kc = 30.5",
        "update pokladna set platba = null where platba = 'KARTA'",
        "update pokladna set stredisko = '02' where rada2 = 1",
        "update pokladna set rada2 = 0 where rada2 = 1",
        "update pokladna set pohyb = 'V' where kc = 7",
        "update pokladna set datum = '2023-06-01' where datum is null",
        "update pokladna set datum = null where kc = 1",
        "delete from pokladna where kc = 0.1",
        "insert into pokladna (pohyb, kc, platba, stredisko, zedne) select pohyb, kc, platba, stredisko, zedne "
        "from pokladna",
        "delete from pokladna where stredisko = '02'",
        "delete from pokladna",
    };
    for (const char *change : changes) {
        c().execute(change);
        expectSummaryAgrees(change);
    }
}

TEST_F(BookSummary, AnOlderBookIsSummedOnceAndAMissingTriggerMendsIt)
{
    // A book written before the summary: no triggers, no rows.
    for (const char *name : {"pokladna_souhrn_ai", "pokladna_souhrn_ad", "pokladna_souhrn_au"})
        c().execute(std::string("drop trigger ") + name);
    c().execute("drop table pokl_souhrn, pokl_souhrn_stav");
    insert("('P', 100, 'HOTOVĚ', 0, '01', '2024-01-05 10:00', '2024-01-05'),"
           "('V', 250, 'HOTOVĚ', 0, '01', '2024-03-05 10:00', '2024-03-05'),"
           "('P', 70, 'KARTA', 0, '02', '2024-03-06 10:00', '2024-03-06')");

    ASSERT_TRUE(registry::ensureBookSummary(c()));
    expectSummaryAgrees("summed at the start");
    EXPECT_DOUBLE_EQ(registry::balanceTotal(c(), QStringLiteral("01"), Payment::Cash, BookSource::Summary), -150.0);

    // Once filled, a further start reads it as it stands.
    c().execute("insert into pokl_souhrn values ('09', 'P', 0, 0, 'H', 1, 5)");
    ASSERT_TRUE(registry::ensureBookSummary(c()));
    EXPECT_DOUBLE_EQ(registry::balanceTotal(c(), QStringLiteral("09"), Payment::Cash, BookSource::Summary), 5.0);

    // Lines written while a trigger was missing are counted again.
    c().execute("drop trigger pokladna_souhrn_ad");
    c().execute("delete from pokladna where kc = 250");
    ASSERT_TRUE(registry::ensureBookSummary(c()));
    expectSummaryAgrees("trigger made again");
    EXPECT_DOUBLE_EQ(registry::balanceTotal(c(), QStringLiteral("09"), Payment::Cash, BookSource::Summary), 0.0);
    c().execute("delete from pokladna where kc = 100");
    expectSummaryAgrees("deleted with the trigger back");
}

TEST_F(BookSummary, ASummaryThatCannotBeMadeLeavesTheLinesWritable)
{
    // A table of that name that cannot take the sums.
    for (const char *name : {"pokladna_souhrn_ai", "pokladna_souhrn_ad", "pokladna_souhrn_au"})
        c().execute(std::string("drop trigger ") + name);
    c().execute("drop table pokl_souhrn");
    c().execute("create table pokl_souhrn (id int primary key)");
    EXPECT_FALSE(registry::ensureBookSummary(c()));
    insert("('P', 100, 'HOTOVĚ', 0, '01', '2024-01-05 10:00', '2024-01-05')");
    EXPECT_DOUBLE_EQ(registry::balanceTotal(c(), QStringLiteral("01"), Payment::Cash, BookSource::Lines), 100.0);
    EXPECT_EQ(
        c().query("select count(*) from information_schema.triggers where trigger_schema = database()").toInt(0, 0), 0);
}

}  // namespace
