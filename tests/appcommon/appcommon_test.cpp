/*
 * Checks how amounts turn into text, and that texts, dates, times and numbers bound as parameters
 * pass through a real table and come back equal.
 */
#include "appcommon/amount.h"
#include "appcommon/sqlvalues.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in QString's own
// namespace, which these macros open when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *out)
{
    *out << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The plain form the entry window shows and the EET sale carries; the
// grouped patterns are the main window's.
TEST(AmountText, PlainFormRoundsToTheHellerAsStored)
{
    // 0.995 as a double lies just below the half, so rounding its exact binary value would give
    // 0.99; 1.00 is expected. -0.004 must lose its minus sign along with its digits, and 1e15 must
    // not turn into an exponent.
    struct Case {
        double value;
        const char *text;
    } cases[] = {
        {0, "0.00"},         {121, "121.00"},
        {82.644, "82.64"},   {17.355, "17.36"},
        {-17.355, "-17.36"}, {-0.004, "0.00"},
        {-121, "-121.00"},   {1234567.891, "1234567.89"},
        {0.995, "1.00"},     {1e15, "1000000000000000.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(appcommon::formatAmount(c.value), QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(appcommon::formatAmount(std::numeric_limits<double>::infinity()), QStringLiteral("inf"));
}

// What goes in as a parameter comes back as the same Qt value.
TEST(SqlValues, QtValuesComeBackAsTheyWent)
{
    testsupport::TestDatabase t;
    auto &c = t.connection();
    // The quotes, the backslash and the ? would break or alter the statement if the text were
    // pasted into it instead of bound.
    const QString hostile = QStringLiteral("Příliš žluťoučký kůň ' \" \\ ; -- ?");
    const QDate zedne(2017, 3, 5);
    const QDateTime datum(QDate(2016, 12, 31), QTime(18, 0, 7));
    c.execute(
        "insert into pokladna (text, zedne, datum, kc) values (?, ?, ?, ?)",
        {sqlvalues::text(hostile), sqlvalues::date(zedne), sqlvalues::timestamp(datum), sqlvalues::number(121.5)});
    // zedne is given 9:30 as well, yet the row is looked up below by the bare date, so the time
    // must not survive in that column. ucet1 is left to its default.
    c.execute("insert into pokladna (text, zedne, datum) values (?, ?, null)",
              {sqlvalues::text(QString()), sqlvalues::timestamp(QDate(2017, 1, 2), QTime(9, 30, 0))});

    auto r = c.query("select text, zedne, datum, kc from pokladna where text = ? and zedne = ? and datum = ?",
                     {sqlvalues::text(hostile), sqlvalues::date(zedne), sqlvalues::timestamp(datum)});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(sqlvalues::text(r, "text"), hostile);
    EXPECT_EQ(sqlvalues::text(r, 0, 0), hostile);
    EXPECT_EQ(sqlvalues::date(r, "zedne"), zedne);
    EXPECT_EQ(sqlvalues::dateTime(r, "datum"), datum);
    EXPECT_EQ(sqlvalues::dateTime(r, "zedne"), QDateTime(zedne, QTime(0, 0)));
    EXPECT_DOUBLE_EQ(r.toDouble("kc"), 121.5);

    // NULL: an empty text and no date, never a date of year 0.
    auto n = c.query("select datum, ucet1 from pokladna where zedne = ?", {sqlvalues::date(QDate(2017, 1, 2))});
    ASSERT_TRUE(n.next());
    EXPECT_FALSE(sqlvalues::date(n, "datum").isValid());
    EXPECT_FALSE(sqlvalues::dateTime(n, "datum").isValid());
    EXPECT_TRUE(sqlvalues::text(n, "ucet1").isEmpty());
}

}  // namespace
