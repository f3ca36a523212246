// Arithmetic, rate lists, type entries and the line checks of voucher entry.

#include "entry/eethandoff.h"
#include "entry/lineentry.h"
#include "entry/taxidfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace entry;

// A tie moves away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3, and -0.5 becomes -1
// rather than 0. 17.355 has no exact binary form; its two rows hold the result to the decimal
// reading, 17.36.
TEST(EntryRounding, HalfAwayFromZero)
{
    // n is the number of decimals kept, so 0 rounds to whole units and 2 to hellers.
    const struct {
        double x;
        int n;
        double expected;
    } cases[] = {
        {2.5, 0, 3},        {-2.5, 0, -3},        {0, 0, 0},       {2.4999, 0, 2},    {-0.5, 0, -1},
        {17.355, 2, 17.36}, {-17.355, 2, -17.36}, {15.0, 2, 15.0}, {1234.5, 0, 1235},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(c.x, c.n), c.expected) << c.x << " to " << c.n;
}

// Leaving the base, VAT or amount field recomputes the others, each by its own function. From the
// base, 99.99 at 15 gives VAT 14.9985, kept as 15.00; the sum 114.99 goes up to the whole crown
// 115, and the 0.01 between them is the rounding shown.
TEST(EntryAmounts, ExitsComputeBaseVatAmountAndRounding)
{
    // Amounts are written as base, VAT, amount. The label is amount less base less VAT, as in 121
    // - 100 - 20.6 = 0.40 for the typed VAT.
    struct Case {
        const char *name;
        char exit;  // 'B' base, 'V' VAT, 'K' amount
        Amounts in;
        const char *rate;
        bool noSplit;
        Amounts out;
        const char *label;
    };
    // From the amount, 100 at 21 splits into 100 / 1.21 = 82.64 and the remaining 17.36. The split
    // happens only while the base is still 0: with base 50 the line stays as it is and the label
    // shows the open 50.00. With noSplit the whole amount becomes the base and VAT is 0.
    const Case cases[] = {
        {"base 100 at 21", 'B', {100, 0, 0}, "21", false, {100, 21, 121}, "0.00"},
        {"base 99.99 at 15", 'B', {99.99, 0, 0}, "15", false, {99.99, 15, 115}, "0.01"},
        {"base at 0 copies", 'B', {250, 3, 0}, "0", false, {250, 0, 250}, "0.00"},
        {"rate not a number", 'B', {100, 5, 0}, "x", false, {100, 0, 100}, "0.00"},
        {"amount 100 at 21", 'K', {0, 0, 100}, "21", false, {82.64, 17.36, 100}, "0.00"},
        {"kod DP expenditure 500", 'K', {0, 0, 500}, "21", true, {500, 0, 500}, "0.00"},
        {"amount not split again", 'K', {50, 0, 100}, "21", false, {50, 0, 100}, "50.00"},
        {"VAT typed", 'V', {100, 20.6, 0}, "21", false, {100, 20.6, 121}, "0.40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Amounts a;
        // afterVat takes no rate, since the typed VAT stands and just the amount follows from it.
        // afterAmount returns an optional that is dereferenced here, so a 'K' row needs a numeric
        // rate; the empty result has its own check after the loop.
        if (c.exit == 'B')
            a = afterBase(c.in, c.rate);
        else if (c.exit == 'V')
            a = afterVat(c.in);
        else
            a = *afterAmount(c.in, c.rate, c.noSplit);
        // The tolerance absorbs binary noise of sums and is far below a heller, so a wrongly
        // rounded amount still fails.
        EXPECT_NEAR(a.zakl, c.out.zakl, 1e-9);
        EXPECT_NEAR(a.dan, c.out.dan, 1e-9);
        EXPECT_NEAR(a.kc, c.out.kc, 1e-9);
        EXPECT_EQ(formatRounding(a.rounding()), c.label);
    }
    // The two directions treat a bad rate differently: afterBase goes on with VAT 0, as the row
    // with rate "x" shows, while afterAmount gives no result and the caller has nothing to write.
    EXPECT_FALSE(afterAmount({0, 0, 100}, "abc", false)) << "a rate that is no number leaves the amount unsplit";
}

// The date of a voucher picks its rate lists, and a rate code then picks a position in such a
// list. Changing the order or length of a list therefore changes what the codes mean.
TEST(EntryRates, ListsByDateAndCodes)
{
    // The rows stand on both sides of the year changes, where the lists switch: 31 December 2012
    // still has 14 and 20, the next day has 10, 15 and 21. The preset rate is the last of its
    // list. Without a date the two lists differ: the rate list leaves out 10, the record list
    // keeps it.
    const struct {
        QDate date;
        QStringList items;
        QString text;
        QStringList record;
    } cases[] = {
        {QDate(2012, 6, 15), {"0", "14", "20"}, "20", {"0", "14", "20"}},
        {QDate(2011, 12, 31), {"0", "10", "20"}, "20", {"0", "10", "20"}},
        {QDate(2013, 1, 1), {"0", "10", "15", "21"}, "21", {"0", "10", "15", "21"}},
        {QDate(2012, 12, 31), {"0", "14", "20"}, "20", {"0", "14", "20"}},
        {QDate(), {"0", "15", "21"}, "21", {"0", "10", "15", "21"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        const RateLists r = ratesForDate(c.date);
        EXPECT_EQ(r.rateItems, c.items);
        EXPECT_EQ(r.rateText, c.text);
        EXPECT_EQ(r.recordItems, c.record);
    }
    // Codes 0, S, N and V stand for positions 0 to 3. The list of 2012 has three entries, so V,
    // which would be position 3, falls back to the last one, 20, the same as N.
    const QStringList now{"0", "10", "15", "21"}, y2012{"0", "14", "20"};
    const struct {
        QStringList list;
        const char *code;
        const char *rate;
    } codes[] = {
        {now, "0", "0"},    {now, "S", "10"},   {now, "N", "15"},   {now, "V", "21"},
        {y2012, "S", "14"}, {y2012, "N", "20"}, {y2012, "V", "20"},  // past the end: the last entry
    };
    for (const auto &c : codes)
        EXPECT_EQ(rateForCode(c.list, c.code), QString(c.rate)) << c.code;
    // An unknown or empty code gives no rate at all, not the last entry, so the fallback above is
    // for known codes only.
    EXPECT_FALSE(rateForCode(now, "X"));
    EXPECT_FALSE(rateForCode(now, ""));
}

// A type entry is one text with parts parted by ";": the description, four accounts, the rate
// code, koddp and the EET mark. Positions count from 0, and an empty part still takes its place.
TEST(EntryTypes, FieldsByPosition)
{
    EXPECT_EQ(field("a;b;;d", 0), "a");
    EXPECT_EQ(field("a;b;;d", 2), "");
    EXPECT_EQ(field("a;b;;d", 3), "d");
    EXPECT_EQ(field("a;b;;d", 4), "") << "a missing field is empty";
    // The separator can be given; with a blank the same function takes the first word of a text.
    EXPECT_EQ(field("PHM nafta", 0, ' '), "PHM");

    // The code is the first word of the description, so "PH1 Nafta" has the code PH1, and this
    // entry counts as fuel.
    const TypeEntry t = TypeEntry::parse("PH1 Nafta;211;501;343;548;V;;N");
    EXPECT_EQ(t.text, "PH1 Nafta");
    EXPECT_EQ(t.code(), "PH1");
    EXPECT_EQ(t.ucet1, "211");
    EXPECT_EQ(t.ucet4, "548");
    EXPECT_EQ(t.sazba, "V");
    EXPECT_EQ(t.koddp, "");
    EXPECT_EQ(t.eet, "N");
    EXPECT_TRUE(t.isFuel());
    // An entry that stops early is still usable: what is there is read from the front and the rest
    // stays empty.
    const TypeEntry shortOne = TypeEntry::parse("P1 Tržba;211");
    EXPECT_EQ(shortOne.code(), "P1");
    EXPECT_EQ(shortOne.eet, "");
    EXPECT_FALSE(shortOne.isFuel());
    EXPECT_EQ(typeItems({"A Jedna;1", "B Dvě;2"}), QStringList({"A Jedna", "B Dvě"}));
}

// A ";" in the description must not move the accounts, the rate code or
// the EET mark: the fixed fields are the last seven of the entry.
TEST(EntryTypes, SemicolonInDescriptionKeepsTheFixedFields)
{
    // "E1 Tržba; bar;211;602;343;548;V;;A" splits into nine parts. The last seven are the fixed
    // fields and the two before them are joined again as "E1 Tržba; bar". The row with ";;211"
    // keeps the extra ";" at the end of the description, while seven bare separators leave each
    // fixed field empty. "P1 Tržba;211" has too few parts to count from the end, so it is read
    // from the front.
    const struct {
        const char *entry;
        const char *text, *ucet1, *ucet2, *ucet3, *ucet4, *sazba, *koddp, *eet;
    } cases[] = {
        {"E1 Tržba;211;602;343;548;V;;A", "E1 Tržba", "211", "602", "343", "548", "V", "", "A"},
        {"E1 Tržba; bar;211;602;343;548;V;;A", "E1 Tržba; bar", "211", "602", "343", "548", "V", "", "A"},
        {"V2 a;b;c;211;538;;548;N;DP1;N", "V2 a;b;c", "211", "538", "", "548", "N", "DP1", "N"},
        {"E1 Tržba;;211;602;343;548;S;;A", "E1 Tržba;", "211", "602", "343", "548", "S", "", "A"},
        {"P1 Tržba;;;;;;;", "P1 Tržba", "", "", "", "", "", "", ""},
        {"P1 Tržba;211", "P1 Tržba", "211", "", "", "", "", "", ""},  // short: the missing fields are empty
        {"", "", "", "", "", "", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        const TypeEntry t = TypeEntry::parse(c.entry);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(QStringList({t.ucet1, t.ucet2, t.ucet3, t.ucet4}), QStringList({c.ucet1, c.ucet2, c.ucet3, c.ucet4}));
        EXPECT_EQ(t.sazba, c.sazba);
        EXPECT_EQ(t.koddp, c.koddp);
        EXPECT_EQ(t.eet, c.eet);
    }
    // The list of descriptions follows the same rule as the parser; cutting at the first ";" would
    // show "E1 Tržba" here and lose the rest.
    EXPECT_EQ(typeItems({"E1 Tržba; bar;211;602;343;548;V;;A", "P1 Tržba;211;601;343;548;V;;N"}),
              QStringList({"E1 Tržba; bar", "P1 Tržba"}));
    EXPECT_EQ(TypeEntry::parse("E1 Tržba; bar;211;602;343;548;V;;A").code(), "E1");
}

// Czech cashiers type a decimal comma and set thousands apart with a blank
// (typed, or the no-break blanks of an amount copied from elsewhere); what
// is not a number is no amount.
TEST(EntryAmounts, TypedAmountTakesCommaOrPoint)
{
    // An empty or blank text is the amount 0, whereas no value means the text is refused. Once a
    // blank parts thousands, the grouping must be complete: one to three digits, then groups of
    // exactly three with a single blank between. So "1 234,50" is 1234.5, but "1234 567" and "1
    // 00" are refused. One decimal sign is allowed, which rules out "1.234,50", and a minus must
    // touch its digit.
    const struct {
        const char *typed;
        std::optional<double> value;
    } cases[] = {
        {"99,99", 99.99},
        {"99.99", 99.99},
        {" 121 ", 121},
        {"", 0},
        {"   ", 0},
        {"-5,5", -5.5},
        {",5", 0.5},
        {"5,", 5},
        {"0,01", 0.01},
        {"12a", std::nullopt},
        {"abc", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1.2,3", std::nullopt},
        {"1 000", 1000},
        {"1 234,50", 1234.5},
        {"1\u00A0234,50", 1234.5},
        {"1\u202F234,50", 1234.5},
        {"12 345 678,90", 12345678.9},
        {"-1 234,5", -1234.5},
        {" 1 234.50 ", 1234.5},
        {"999 999", 999999},
        {"1 00", std::nullopt},
        {"1  234", std::nullopt},
        {"1234 567", std::nullopt},
        {"1 2345", std::nullopt},
        {"1 234 ,5", std::nullopt},
        {"1 234,5 6", std::nullopt},
        {"- 1 234", std::nullopt},
        {"1.234,50", std::nullopt},
        {"1e3", std::nullopt},
        {"--1", std::nullopt},
        {"+1", std::nullopt},
        {",", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto v = parseAmount(c.typed);
        // Both sides must agree on having a value before the optionals are read below; the
        // assertion ends the test otherwise.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value);
        }
    }
}

// A date is what was typed, with dots or without, or it is refused.
TEST(EntryDates, TypedDateIsThatDateOrRefused)
{
    using S = TypedDate::State;
    // With dots, day and month may have one digit and blanks may follow a dot but not precede it.
    // Without dots, exactly eight digits are read as day, month, year, so "3012202" is refused.
    // The year needs four digits: "30.12.25" is not guessed. 1900 is still taken, 1899 and 3012
    // are not. Dots and blanks with no digit, as an unfilled mask leaves them, count as empty and
    // not as wrong.
    const struct {
        const char *typed;
        S state;
        QDate date;
    } cases[] = {
        {"01.01.2027", S::Valid, QDate(2027, 1, 1)},
        {"1.1.2027", S::Valid, QDate(2027, 1, 1)},
        {"1. 1. 2027", S::Valid, QDate(2027, 1, 1)},
        {"24. 12. 2026", S::Valid, QDate(2026, 12, 24)},
        {"1.\u00A01.\u00A02027", S::Valid, QDate(2027, 1, 1)},
        {"1.\u202F1.\u202F2027", S::Valid, QDate(2027, 1, 1)},
        {"1.  1.  2027", S::Valid, QDate(2027, 1, 1)},
        {"31. 2. 2027", S::Invalid, {}},
        {"1 .1.2027", S::Invalid, {}},
        {"1. 1 .2027", S::Invalid, {}},
        {"30122025", S::Valid, QDate(2025, 12, 30)},
        {" 30.12.2025 ", S::Valid, QDate(2025, 12, 30)},
        {"29.02.2024", S::Valid, QDate(2024, 2, 29)},
        {"01011900", S::Valid, QDate(1900, 1, 1)},
        {"", S::Empty, {}},
        {"  .  .    ", S::Empty, {}},
        {"31.02.2025", S::Invalid, {}},
        {"29022023", S::Invalid, {}},
        {"01.13.2025", S::Invalid, {}},
        {"00.01.2025", S::Invalid, {}},
        {"3012202", S::Invalid, {}},
        {"301220251", S::Invalid, {}},
        {"30.12.25", S::Invalid, {}},
        {"301225", S::Invalid, {}},
        {"1..2027", S::Invalid, {}},
        {"30.12.2025.", S::Invalid, {}},
        {"30.12.3012", S::Invalid, {}},
        {"31.12.1899", S::Invalid, {}},
        {"30 12 2025", S::Invalid, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const TypedDate t = parseTypedDate(c.typed);
        EXPECT_EQ(t.state, c.state);
        // Empty and refused inputs must carry a null date, so no half-read date can slip through
        // beside the state.
        EXPECT_EQ(t.date, c.date);
    }
}

// A new rate never leaves the VAT of the old one on the line.
TEST(EntryAmounts, NewRateRecomputesTheVat)
{
    using A = AmountSource;
    // The source tells which value the cashier entered and the new rate must leave alone. With
    // Base, 100 stays and 15 % gives 15 and 115. With Amount, 100 stays and is split afresh, 100 /
    // 1.15 = 86.96 and 13.04, although a base is already there; afterAmount alone would not split
    // it again.
    const struct {
        const char *name;
        Amounts in;
        const char *rate;
        A source;
        bool noSplit;
        // No value means the line is left as it stands: there is no base to count from, or the
        // rate field is momentarily empty while an amount waits to be split. With Base, a rate
        // that is no number instead clears the VAT to 0.
        std::optional<Amounts> out;
    } cases[] = {
        {"base 100, 21 to 15", {100, 21, 121}, "15", A::Base, false, Amounts{100, 15, 115}},
        {"base 100, 21 to 0", {100, 21, 121}, "0", A::Base, false, Amounts{100, 0, 100}},
        {"base 99.99, 21 to 15", {99.99, 21, 121}, "15", A::Base, false, Amounts{99.99, 15, 115}},
        {"rate no number", {100, 21, 121}, "x", A::Base, false, Amounts{100, 0, 100}},
        {"rate typed with a blank", {100, 21, 121}, "15 ", A::Base, false, Amounts{100, 15, 115}},
        {"no base yet", {0, 0, 0}, "15", A::Base, false, std::nullopt},
        {"amount 100 split again at 15", {82.64, 17.36, 100}, "15", A::Amount, false, Amounts{86.96, 13.04, 100}},
        {"amount 100 split again at 0", {82.64, 17.36, 100}, "0", A::Amount, false, Amounts{100, 0, 100}},
        {"amount, kod DP", {500, 0, 500}, "21", A::Amount, true, Amounts{500, 0, 500}},
        {"amount, rate half typed", {82.64, 17.36, 100}, "", A::Amount, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = afterRateChange(c.in, c.rate, c.source, c.noSplit);
        ASSERT_EQ(a.has_value(), c.out.has_value());
        if (!a)
            continue;
        EXPECT_NEAR(a->zakl, c.out->zakl, 1e-9);
        EXPECT_NEAR(a->dan, c.out->dan, 1e-9);
        EXPECT_NEAR(a->kc, c.out->kc, 1e-9);
    }
}

// checkLine returns the first refusal, a message and the field to go to, or nothing when the line
// may be saved.
TEST(EntryChecks, RefusalsInOrderWithTheirTexts)
{
    // The fields are the rounding label, amount, base, VAT, the empty-date flag, text, rate,
    // variable symbol and litres.
    const LineInput good{"0.00", 121, 100, 21, false, "Tržba", "21", "", 0};
    struct Case {
        const char *name;
        LineInput line;
        // The answer of the type lookup; "A" makes the variable symbol obligatory, and a symbol of
        // blanks does not satisfy it.
        const char *vs;
        std::optional<QString> message;
        Focus focus;
    };
    // Works on a copy of the good line, so a row differs from it just by its own change and the
    // refusal can be put down to that.
    auto with = [&](auto change) {
        LineInput l = good;
        change(l);
        return l;
    };
    // Rounding must stay below one crown either way: 0.99 passes, 1.00 does not. A label that is
    // no number passes as well. The rate is compared as a number, so "00" also forbids VAT. The
    // last row breaks two rules, rounding 2.00 and amount 0.5, and fixes that rounding is reported
    // first.
    const Case cases[] = {
        {"good", good, "N", std::nullopt, Focus::Unchanged},
        {"rounding 0.99", with([](LineInput &l) { l.roundingLabel = "0.99"; }), "N", std::nullopt, Focus::Unchanged},
        {"rounding -0.99", with([](LineInput &l) { l.roundingLabel = "-0.99"; }), "N", std::nullopt, Focus::Unchanged},
        {"rounding 1.00", with([](LineInput &l) { l.roundingLabel = "1.00"; }), "N", kRoundingError, Focus::Text},
        {"rounding -1.00", with([](LineInput &l) { l.roundingLabel = "-1.00"; }), "N", kRoundingError, Focus::Text},
        {"label not a number", with([](LineInput &l) { l.roundingLabel = ".00x"; }), "N", std::nullopt,
         Focus::Unchanged},
        {"121.50", with([](LineInput &l) {
             // Base and VAT move along with the amount, 100.41 + 21.09 = 121.50, so the fraction
             // of a crown is the sole thing wrong.
             l.kc = 121.5;
             l.zakl = 100.41;
             l.dan = 21.09;
         }),
         "N", kWholeCrowns, Focus::Amount},
        {"no text", with([](LineInput &l) { l.text = ""; }), "N", kIncomplete, Focus::Text},
        {"no date", with([](LineInput &l) { l.dateEmpty = true; }), "N", kIncomplete, Focus::Text},
        {"amount 0", with([](LineInput &l) { l.kc = 0; }), "N", kIncomplete, Focus::Text},
        {"base 0", with([](LineInput &l) { l.zakl = 0; }), "N", kIncomplete, Focus::Text},
        {"VAT at rate 0", with([](LineInput &l) { l.rateText = "0"; }), "N", kVatAtZero, Focus::Unchanged},
        {"VAT at rate 00", with([](LineInput &l) { l.rateText = "00"; }), "N", kVatAtZero, Focus::Unchanged},
        {"rate 21.5", with([](LineInput &l) { l.rateText = "21.5"; }), "N", kRateNotWhole.arg("21.5"), Focus::Rate},
        {"rate empty", with([](LineInput &l) { l.rateText = ""; }), "N", kRateNotWhole.arg(""), Focus::Rate},
        {"vs A without symbol", good, "A", kNoVariableSymbol, Focus::VariableSymbol},
        {"vs A blank symbol", with([](LineInput &l) { l.variableSymbol = "  "; }), "A", kNoVariableSymbol,
         Focus::VariableSymbol},
        {"vs A with symbol", with([](LineInput &l) { l.variableSymbol = "77"; }), "A", std::nullopt, Focus::Unchanged},
        {"rounding before amount", with([](LineInput &l) {
             l.roundingLabel = "2.00";
             l.kc = 0.5;
         }),
         "N", kRoundingError, Focus::Text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = checkLine(c.line, [&] { return QString(c.vs); });
        ASSERT_EQ(r.has_value(), c.message.has_value());
        if (r) {
            EXPECT_EQ(r->message, *c.message);
            EXPECT_EQ(r->focus, c.focus);
        }
    }
    // The table compares messages with the same constants the code uses, so it would not notice a
    // changed wording; these lines pin the texts themselves.
    EXPECT_EQ(kRoundingError, QStringLiteral("Chyba částky zaokrouhlení!"));
    EXPECT_EQ(kWholeCrowns, QStringLiteral("Doklad jen na celé Kč!"));
    EXPECT_EQ(kIncomplete, QStringLiteral("Neúplné údaje (popis, Kč, datum, základ DPH)!"));
    EXPECT_EQ(kVatAtZero, QStringLiteral("Nesrovnalost u DPH 0 nesmí být částka DPH!"));
    EXPECT_EQ(kNoVariableSymbol, QStringLiteral("Chybí údaj (variabilní symbol)!"));

    // The variable-symbol rule is the one that needs the type, and it is passed as a function to
    // be called late. Amount 0 is refused earlier, so the function must not run.
    bool asked = false;
    checkLine(with([](LineInput &l) { l.kc = 0; }), [&] {
        asked = true;
        return QString("A");
    });
    EXPECT_FALSE(asked) << "the type is looked up only when the earlier checks pass";
}

// The amount type of the EET message, read from its public schema.
struct EetAmountType {
    // Both bounds are exclusive: a value equal to one of them is already outside.
    QRegularExpression pattern;
    double minExclusive = 0, maxExclusive = 0;
};

EetAmountType eetAmountType()
{
    // The macro must expand to a string literal with the path of the schema, as QStringLiteral
    // accepts nothing else.
    QFile schema(QStringLiteral(POKLADNA_EET_SCHEMA));
    EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
    const QString xsd = QString::fromUtf8(schema.readAll());
    // Cuts out the text of this one type, from its name to the next closing tag, so that the
    // searches below cannot hit a pattern or bound of another type.
    const qsizetype at = xsd.indexOf(QStringLiteral("name=\"CastkaType\""));
    const QString type = xsd.mid(at, xsd.indexOf(QStringLiteral("</xs:simpleType>"), at) - at);
    // A facet that is not found fails the test here but does not stop it; the caller then goes on
    // with an empty text.
    auto value = [&](const QString &facet) {
        const auto m = QRegularExpression(QStringLiteral("<xs:%1 value=\"([^\"]*)\"").arg(facet)).match(type);
        EXPECT_TRUE(m.hasMatch()) << facet.toStdString();
        return m.captured(1);
    };
    // A schema pattern holds for the whole value.
    return {QRegularExpression(QStringLiteral("^(?:%1)$").arg(value(QStringLiteral("pattern")))),
            value(QStringLiteral("minExclusive")).toDouble(), value(QStringLiteral("maxExclusive")).toDouble()};
}

// No line takes an amount that EET, the column or the print cannot carry:
// the base of the reported sale (99 999 999 at 21 % makes 120 999 999), an
// expenditure of 99 999 999 999, a VAT, a reversal's negative amount or
// litres beyond the limit. The refusal names the field and the limit.
TEST(EntryChecks, AmountsBeyondWhatALineCarries)
{
    // The VAT is 20 999 999.79 and the sum 120 999 998.79, which becomes 120 999 999 in whole
    // crowns. Base and VAT each fit, and only the amount goes over, which is why the matching row
    // below expects the amount field.
    const Amounts reported = afterBase({99999999, 0, 0}, "21");
    ASSERT_DOUBLE_EQ(reported.kc, 120999999);
    struct Case {
        const char *name;
        LineInput line;
        std::optional<Focus> refused;  // nothing: accepted
        const char *caption;
        double value;
    };
    // In the expenditure row both base and amount are too large and the base is named, so the base
    // is tested before the amount. The base 99 999 999.999 lies under 100 million but becomes 100
    // 000 000.00 at two decimals, so the limit applies to the rounded value. Negative amounts have
    // the same limit by size.
    const Case cases[] = {
        {"largest sale", {"0.00", 99999999, 82644627.27, 17355371.73, false, "Tržba", "21", "", 0}, {}, "", 0},
        {"largest refund", {"0.00", -99999999, -82644627.27, -17355371.73, false, "Storno", "21", "", 0}, {}, "", 0},
        {"largest litres", {"0.00", 121, 100, 21, false, "Nafta", "21", "", 99999999.99}, {}, "", 0},
        {"base 99 999 999 at 21 %",
         {"0.00", reported.kc, reported.zakl, reported.dan, false, "Tržba", "21", "", 0},
         Focus::Amount,
         "Celkem Kč",
         120999999},
        {"expenditure 99 999 999 999",
         {"0.00", 99999999999, 99999999999, 0, false, "Výdej", "0", "", 0},
         Focus::Base,
         "Celkem základ DPH",
         99999999999},
        {"VAT", {"0.00", 121, 100, 100000000, false, "Tržba", "21", "", 0}, Focus::Vat, "DPH", 100000000},
        {"negative amount",
         {"0.00", -100000000, -82644628, -17355372, false, "Storno", "21", "", 0},
         Focus::Amount,
         "Celkem Kč",
         -100000000},
        {"base rounds up past the limit",
         {"0.00", 121, 99999999.999, 0, false, "Tržba", "0", "", 0},
         Focus::Base,
         "Celkem základ DPH",
         99999999.999},
        {"litres", {"0.00", 121, 100, 21, false, "Nafta", "21", "", 100000000}, Focus::Litres, "Litrů PHM", 100000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The type answers "N", so the missing variable symbol of these lines cannot cause a
        // refusal.
        const auto r = checkLine(c.line, [] { return QString("N"); });
        if (!c.refused) {
            // The message is read only when the expectation fails, which is when a refusal exists.
            EXPECT_FALSE(r) << r->message.toStdString();
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->focus, *c.refused);
        const QString unit = *c.refused == Focus::Litres ? "l" : "Kč";
        // The expected text comes from the same helper as the message, so the two checks after it
        // look for the quoted field name and the written limit on their own.
        EXPECT_EQ(r->message, amountOutOfRange(c.caption, c.value, unit));
        EXPECT_TRUE(r->message.contains(QStringLiteral("„") + c.caption + QStringLiteral("“")));
        EXPECT_TRUE(r->message.contains("nejvýše 99 999 999,99 " + unit)) << r->message.toStdString();
    }

    // The limit is the EET message's range: every amount a line may carry
    // goes out as the schema allows, the next heller would not.
    const EetAmountType eet = eetAmountType();
    // The schema excludes its bounds, so the largest amount to send is one heller inside each of
    // them.
    EXPECT_DOUBLE_EQ(kAmountLimit, eet.maxExclusive - 0.01);
    EXPECT_DOUBLE_EQ(-kAmountLimit, eet.minExclusive + 0.01);
    const QDateTime at(QDate(2027, 1, 1), QTime(8, 0));
    for (const double kc : {kAmountLimit, -kAmountLimit, 99999999.0, -0.01, 0.0}) {
        SCOPED_TRACE(kc);
        EXPECT_TRUE(withinAmountLimit(kc));
        // At rate 0 the value fills both the total and the untaxed base. Fields 0 to 2 hold the
        // leading 1, the number and the time; 3 to 16 are the amounts, each of which has to match
        // the pattern.
        const QStringList fields = saleArgument("2027901001", at, kc, kc, 0, 0).split('|');
        for (int i = 3; i <= 16; ++i)
            EXPECT_TRUE(eet.pattern.match(fields.at(i)).hasMatch()) << i << " " << fields.at(i).toStdString();
    }
    // The third value is less than a heller over the limit, yet two decimals turn it into
    // 100000000.00. The limit check must refuse it just as the schema does.
    for (const double kc : {kAmountLimit + 0.01, -kAmountLimit - 0.01, 99999999.999}) {
        SCOPED_TRACE(kc);
        EXPECT_FALSE(withinAmountLimit(kc));
        EXPECT_FALSE(eet.pattern.match(saleArgument("2027901001", at, kc, kc, 0, 0).split('|').at(3)).hasMatch());
    }
}

// An entry is replaced in place, so CZ123 stays first with its later name. Tax ids are compared
// with case, which leaves cz123 as an entry of its own. The first call starts without a file, and
// the result is UTF-8 with CRLF line ends.
TEST(EntryTaxIds, OneEntryPerTaxIdLaterWinsNewAppended)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("seznamic.txt");
    rememberTaxId(path, "CZ123", "První s.r.o.");
    rememberTaxId(path, "CZ999", "Druhý");
    rememberTaxId(path, "CZ123", "Třetí a.s.");
    rememberTaxId(path, "cz123", "Jiný zápis");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QString("CZ123;Třetí a.s.\r\nCZ999;Druhý\r\ncz123;Jiný zápis\r\n").toUtf8());
}

TEST(EntryTaxIds, Windows1250FileIsReadAndRewrittenInUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("seznamic.txt");
    {
        // The inner block closes the file, and so writes it out, before rememberTaxId opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Byte 8A cannot begin a character in UTF-8, so this line is not valid UTF-8 and has to be
        // read as windows-1250. The escape ends before "k", which is no hex digit.
        f.write("CZ1;\x8Akoda\r\n");  // "Škoda" in windows-1250
    }
    rememberTaxId(path, "CZ2", "Nový");
    EXPECT_EQ(loadTaxIds(path), QStringList({"CZ1;Škoda", "CZ2;Nový"}));
}

// The sale goes to the sender as one text of seventeen fields parted by "|", and the rate decides
// where base and VAT are put: at 21 in fields 5 and 6, at 15 in 7 and 8, and at 0 the base goes to
// field 4. A reversal keeps the places and carries the minus sign.
TEST(EntryEetArgument, SaleFieldsByRate)
{
    const QDateTime at(QDate(2017, 3, 5), QTime(10, 15));
    const struct {
        double kc, zakl;
        int dph;
        double dan;
        const char *expected;
    } cases[] = {
        {121, 100, 21, 21,
         "1|2017901007|2017-03-05 10:15:00|121.00|0.00|100.00|21.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"},
        {121, 105.22, 15, 15.78,
         "1|2017901007|2017-03-05 10:15:00|121.00|0.00|0.00|0.00|105.22|15.78|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"},
        {50, 50, 0, 0,
         "1|2017901007|2017-03-05 10:15:00|50.00|50.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"},
        {110, 100, 10, 10,
         "1|2017901007|2017-03-05 10:15:00|110.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"},
        {-121, -100, 21, -21,
         "1|2017901007|2017-03-05 "
         "10:15:00|-121.00|0.00|-100.00|-21.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"},
    };
    // Comparing whole texts also fixes the two decimals, the decimal point and the zeros in unused
    // fields, since the receiver tells fields apart by position.
    for (const auto &c : cases)
        EXPECT_EQ(saleArgument("2017901007", at, c.kc, c.zakl, c.dph, c.dan), c.expected);
}
