/*
 * Arithmetic and checks for one voucher line: typed text becomes numbers, base, VAT and amount are
 * derived from one another, and the finished line is accepted or refused. No state is kept between
 * calls; values come in as arguments and the results go back by value. The after... functions each
 * start from the field that changed and share the rounding helpers, so amounts computed at a
 * nonzero rate come out in whole crowns and VAT in hellers. checkLine takes the resulting values
 * and returns the first refusal, or nothing when the line may be stored.
 */
#include "lineentry.h"

#include "appcommon/amount.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace entry {

double RoundHalfAway(double x)
{
    return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

double RoundDecimals(double x, int n)
{
    const double p = std::pow(10.0, n);
    return RoundHalfAway(x * p) / p;
}

// Skips n separators, then takes the text up to the next one. In "a;b;c" field 1 starts at 2 and
// ends at 3, giving "b"; the last field has no separator after it, so the length -1 takes the
// rest.
QString field(const QString &text, int n, QChar separator)
{
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0)
            return {};
        start = at + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

TypeEntry TypeEntry::parse(const QString &entry)
{
    constexpr int kFixed = 7;  // pokladna, zaklad, dph, zaok, sazba, koddp, eet
    QStringList fields = entry.split(QLatin1Char(';'));
    if (fields.size() > kFixed + 1) {
        // Extra separators can only come from the description.
        const qsizetype textFields = fields.size() - kFixed;
        // Nine pieces, for example, mean 9 - 7 = 2 pieces of description; joining them with ";"
        // restores the text as it was written.
        const QString text = fields.mid(0, textFields).join(QLatin1Char(';'));
        fields = QStringList{text} + fields.mid(textFields);
    }
    fields.resize(kFixed + 1);  // a short entry: the missing fields are empty
    TypeEntry t;
    t.text = fields.at(0);
    t.ucet1 = fields.at(1);
    t.ucet2 = fields.at(2);
    t.ucet3 = fields.at(3);
    t.ucet4 = fields.at(4);
    t.sazba = fields.at(5);
    t.koddp = fields.at(6);
    t.eet = fields.at(7);
    return t;
}

QString typeCode(const QString &itemText)
{
    return itemText.left(3).trimmed();
}

QString TypeEntry::code() const
{
    return typeCode(text);
}

bool TypeEntry::isFuel() const
{
    return field(text, 0, QLatin1Char(' ')).startsWith(QLatin1String("PH"));
}

QStringList typeItems(const QStringList &entries)
{
    QStringList items;
    for (const QString &e : entries)
        items << TypeEntry::parse(e).text;
    return items;
}

namespace {

// The blanks that set thousands apart: typed, no-break (U+00A0, what
// copied amounts often carry), thin (U+2009) and narrow no-break (U+202F).
const QString kGroupBlanks = QStringLiteral(" \u00A0\u2009\u202F");

}  // namespace

std::optional<double> parseAmount(const QString &text)
{
    // Blanks are accepted only before full groups of three digits: "1 234,50" passes, "1 23" does
    // not. This must be tested before the blanks are removed, since afterwards both would look
    // like plain numbers.
    static const QRegularExpression number(
        QStringLiteral("^-?(\\d{1,3}([ \\x{00A0}\\x{2009}\\x{202F}]\\d{3})+|\\d+)([.,]\\d*)?$|^-?[.,]\\d+$"));
    QString s = text.trimmed();
    if (s.isEmpty())
        return 0.0;
    if (!number.match(s).hasMatch())
        return std::nullopt;
    s.removeIf([](QChar c) { return kGroupBlanks.contains(c); });
    // The C locale reads the point as the decimal separator whatever language the system runs in.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(s, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool withinAmountLimit(double value)
{
    // Both signs share the limit, and 99999999.994 still passes because it rounds to 99999999.99.
    return std::fabs(RoundDecimals(value, 2)) <= kAmountLimit;
}

QString amountOutOfRange(const QString &fieldCaption, double value, const QString &unit)
{
    return QStringLiteral("Hodnota pole „%1“ (%2) je mimo rozsah! Lze zadat nejvýše 99 999 999,99 %3, u záporné "
                          "hodnoty nejméně -99 999 999,99 %3 (víc nepojme pokladní doklad ani EET).")
        .arg(fieldCaption, appcommon::formatAmount(value), unit);
}

RateLists ratesForDate(const QDate &date)
{
    RateLists r{{"0", "10", "15", "21"}, "21", {"0", "10", "15", "21"}};
    if (date.isValid() && date < QDate(2013, 1, 1))
        r = {{"0", "14", "20"}, "20", {"0", "14", "20"}};
    // A date in 2011 also meets the condition before, so this one must come second to replace its
    // list.
    if (date.isValid() && date < QDate(2012, 1, 1))
        r = {{"0", "10", "20"}, "20", {"0", "10", "20"}};
    if (!date.isValid())
        r = {{"0", "15", "21"}, "21", {"0", "10", "15", "21"}};
    return r;
}

std::optional<QString> rateForCode(const QStringList &rateItems, const QString &code)
{
    static const QString codes = QStringLiteral("0SNV");
    if (code.size() != 1 || rateItems.isEmpty())
        return std::nullopt;
    const qsizetype index = codes.indexOf(code.at(0));
    if (index < 0)
        return std::nullopt;
    // "V" has index 3; in the list "0", "14", "20" it is cut to 2 and gives "20" instead of
    // reading past the end.
    return rateItems.at(std::min<qsizetype>(index, rateItems.size() - 1));
}

namespace {

// The rate box's text as a whole number; blanks around it do not count.
std::optional<int> rateOf(const QString &rateText)
{
    bool ok = false;
    const int rate = rateText.trimmed().toInt(&ok);
    return ok ? std::optional<int>(rate) : std::nullopt;
}

}  // namespace

Amounts afterBase(Amounts a, const QString &rateText)
{
    if (rateText.trimmed() == QLatin1String("0")) {
        // At rate 0 the amount takes over the base with its hellers, unrounded; checkLine then
        // refuses it if it is not whole.
        a.kc = a.zakl;
        a.dan = 0;
        return a;
    }
    const auto rate = rateOf(rateText);
    // Base 100.40 at 21 gives VAT 21.08 and a sum of 121.48, so the amount becomes 121 and
    // rounding() is -0.48. An unreadable rate gives VAT 0 here and is refused in checkLine.
    a.dan = rate ? RoundDecimals(*rate * (a.zakl / 100), 2) : 0;
    a.kc = RoundDecimals(a.zakl + a.dan, 0);
    return a;
}

Amounts afterVat(Amounts a)
{
    a.kc = RoundDecimals(a.zakl + a.dan, 0);
    return a;
}

std::optional<Amounts> afterAmount(Amounts a, const QString &rateText, bool noVatSplit)
{
    // A base or VAT already present is kept; the typed amount then differs from their sum by
    // rounding().
    if (a.zakl != 0 || a.dan != 0)
        return a;
    if (noVatSplit) {
        a.dan = 0;
        a.zakl = a.kc;
        return a;
    }
    const auto rate = rateOf(rateText);
    if (!rate)
        return std::nullopt;
    // The amount includes the VAT, hence the division by rate + 100: 1000 at 21 gives VAT 173.55.
    // The base is the remainder, 826.45, so the two add up to the amount again.
    a.dan = RoundDecimals(*rate * (a.kc / (*rate + 100)), 2);
    a.zakl = RoundDecimals(a.kc - a.dan, 2);
    return a;
}

std::optional<Amounts> afterRateChange(Amounts a, const QString &rateText, AmountSource source, bool noVatSplit)
{
    // Base and VAT are passed as 0 because afterAmount leaves a line alone that has either. An
    // amount of 1210 split at 21 as 1000 + 210 becomes 1100 + 110 at 10.
    if (source == AmountSource::Amount && a.kc != 0)
        return afterAmount({0, 0, a.kc}, rateText, noVatSplit);
    if (a.zakl == 0)
        return std::nullopt;
    return afterBase(a, rateText);
}

QString formatRounding(double value)
{
    return appcommon::formatAmount(value);
}

std::optional<Refusal> checkLine(const LineInput &line, const std::function<QString()> &vsFlag)
{
    // In the window's order; the amount is named by its caption there.
    const struct {
        double value;
        const char *caption;
        Focus focus;
        const char *unit;
    } limited[] = {{line.zakl, "Celkem základ DPH", Focus::Base, "Kč"},
                   {line.dan, "DPH", Focus::Vat, "Kč"},
                   {line.kc, "Celkem Kč", Focus::Amount, "Kč"},
                   {line.phm, "Litrů PHM", Focus::Litres, "l"}};
    for (const auto &l : limited)
        if (!withinAmountLimit(l.value))
            return Refusal{amountOutOfRange(QString::fromUtf8(l.caption), l.value, QString::fromUtf8(l.unit)), l.focus};
    bool ok = false;
    // A label that does not read as a number counts as no rounding.
    double rounding = line.roundingLabel.toDouble(&ok);
    if (!ok)
        rounding = 0;
    // A hair of floating-point error must not turn 0.99 into a refusal.
    rounding = RoundDecimals(rounding, 2);
    if (rounding > 0.99 || rounding < -0.99)
        return Refusal{kRoundingError, Focus::Text};
    if (line.kc - std::trunc(line.kc) != 0)
        return Refusal{kWholeCrowns, Focus::Amount};
    // A zero amount or base counts as missing, so a line with VAT alone is refused.
    if (line.dateEmpty || line.text.isEmpty() || line.kc == 0 || line.zakl == 0)
        return Refusal{kIncomplete, Focus::Text};
    const auto rate = rateOf(line.rateText);
    if (!rate)
        return Refusal{kRateNotWhole.arg(line.rateText), Focus::Rate};
    if (*rate == 0 && line.dan != 0)
        return Refusal{kVatAtZero, Focus::Unchanged};
    // An empty vsFlag skips this check, and a symbol of blanks only counts as missing.
    if (vsFlag && vsFlag() == QLatin1String("A") && line.variableSymbol.trimmed().isEmpty())
        return Refusal{kNoVariableSymbol, Focus::VariableSymbol};
    return std::nullopt;
}

}  // namespace entry
