// Amounts as the reports print them: fixed patterns and the amount in words.

#include "printing/numberformat.h"

#include <gtest/gtest.h>

namespace {

using printing::formatPattern;
using printing::prevod;

// Words are joined without blanks, and a group of zero leaves no word: 3000200000 has no millions,
// so třimiliardy is followed directly by dvěstětisíc.
TEST(AmountInWords, CrownsThousandsAndMillionsInTheFormTheirCountAsks)
{
    const struct {
        double amount;
        const char *words;
    } cases[] = {
        {0, "nula"},
        {7, "sedm"},
        {21, "dvacetjeden"},
        {100, "sto"},
        {1000, "jedentisíc"},
        // two, three and four thousands take "tisíce"
        {2000, "dvatisíce"},
        {3500, "třitisícepětset"},
        {4019, "čtyřitisícedevatenáct"},
        {5000, "pěttisíc"},
        {12345, "dvanácttisíctřistačtyřicetpět"},
        {22000, "dvacetdvatisíc"},
        {-30, "minustřicet"},
        {999999, "devětsetdevadesátdevěttisícdevětsetdevadesátdevět"},
        {1000000, "jedenmilion"},
        {2500000, "dvamilionypětsettisíc"},
        {5000001, "pětmilionůjeden"},
        {3000200000, "třimiliardydvěstětisíc"},
        {1002003, "jedenmiliondvatisícetři"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(prevod(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

// The whole crowns go into words and the hellers behind them as two digits over 100, left out when
// zero. A minus survives a zero whole part, as -0.5 shows.
TEST(AmountInWords, HellersCannotBeTakenForCrowns)
{
    const struct {
        double amount;
        const char *words;
    } cases[] = {
        {200.50, "dvěstě 50/100"},  {0.05, "nula 05/100"},   {-30.25, "minustřicet 25/100"},
        {-0.5, "minusnula 50/100"}, {1999.999, "dvatisíce"},  // rounded to the heller first
    };
    for (const auto &c : cases)
        EXPECT_EQ(prevod(c.amount), QString::fromUtf8(c.words)) << c.amount;
    // Run together, fifty hellers would read like fifty crowns: dvěstě 50/100 against
    // dvěstěpadesát.
    EXPECT_NE(prevod(200.50), prevod(250));
}

// A # without a digit prints nothing, while the blanks between groups stay: 21 in ### ##0.00 keeps
// one blank, in # ### ##0.00 two. Surplus digits go in front ungrouped, so 1234567.5 gives 1234
// 567.50. Without a 0 before the point, 0.5 prints as .50. A value that rounds to zero loses its
// minus.
TEST(NumberPattern, BlanksOfThePatternStandAlsoBeforeSmallAmounts)
{
    const struct {
        double value;
        const char *pattern, *text;
    } cases[] = {
        {21, "### ##0.00", " 21.00"},
        {0, "### ##0.00", " 0.00"},
        {1234.5, "### ##0.00", "1 234.50"},
        {1234567.5, "### ##0.00", "1234 567.50"},
        {-21, "### ##0.00", " -21.00"},
        {21, "# ### ##0.00", "  21.00"},
        {1234, "# ### ##0.00", " 1 234.00"},
        {1234567, "# ### ##0.00", "1 234 567.00"},
        {0.5, "#####.00", ".50"},
        {123456.786, "#####.00", "123456.79"},
        {-0.5, "#####.00", "-.50"},
        {1234.5, "######0.00", "1234.50"},
        {0.125, "####0.00", "0.13"},  // half away from zero
        {-0.004, "### ##0.00", " 0.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPattern(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.text))
            << c.value << " " << c.pattern;
}

}  // namespace
