/*
 * Turns amounts into text, as digits laid into a pattern and as Czech words. prevod first runs the
 * amount through formatPattern, so the words rest on the same rounding as the printed figures, and
 * then cuts that text into sign, crowns and hellers. The crowns are split into groups of three
 * digits; scaleWords names a group together with its power of a thousand, and group names the last
 * one alone.
 */
#include "numberformat.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace printing {

QString formatPattern(double value, const QString &pattern)
{
    if (!std::isfinite(value))
        return QString::number(value, 'f', 2);
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    const int decimals = point < 0 ? 0 : static_cast<int>(pattern.size() - point - 1);
    const double scale = std::pow(10.0, decimals);
    // The whole value is rounded in its smallest unit before it is split, so a carry reaches the
    // integer part: 1.999 with two decimals becomes 200 and prints as 2.00.
    const double scaled = std::round(std::fabs(value) * scale);
    // Taken from the rounded value, so -0.001 prints as 0.00 without a minus.
    const bool negative = scaled != 0 && value < 0;
    const QString intDigits = QString::number(std::floor(scaled / scale), 'f', 0);
    QString fraction;
    if (decimals > 0)
        fraction =
            QStringLiteral(".%1").arg(static_cast<qlonglong>(std::fmod(scaled, scale)), decimals, 10, QLatin1Char('0'));

    // "0" and "#" placeholders of the integer part, from the right.
    const QString digits = intDigits == QLatin1String("0") ? QString() : intDigits;
    QString out;
    qsizetype d = digits.size();
    for (qsizetype i = intPattern.size() - 1; i >= 0; --i) {
        const QChar c = intPattern.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (d > 0)
                out.prepend(digits.at(--d));
            else if (c == QLatin1Char('0'))
                out.prepend(QLatin1Char('0'));
        } else {
            out.prepend(c);
        }
    }
    if (d > 0)
        out.prepend(digits.left(d));
    if (negative) {
        qsizetype at = 0;
        // Without a digit in the integer part the sign goes to the end of it: -0.5 in "#####.00"
        // gives "-.50".
        while (at < out.size() && !out.at(at).isDigit())
            ++at;
        out.insert(at, QLatin1Char('-'));
    }
    return out + fraction;
}

namespace {

const std::array<const char *, 20> kUnits = {
    "",      "jeden",    "dva",     "tři",     "čtyři",   "pět",     "šest",     "sedm",     "osm",     "devět",
    "deset", "jedenáct", "dvanáct", "třináct", "čtrnáct", "patnáct", "šestnáct", "sedmnáct", "osmnáct", "devatenáct"};
const std::array<const char *, 10> kTens = {"",        "deset",   "dvacet",    "třicet",   "čtyřicet",
                                            "padesát", "šedesát", "sedmdesát", "osmdesát", "devadesát"};
const std::array<const char *, 10> kHundreds = {"",       "sto",     "dvěstě",  "třista", "čtyřista",
                                                "pětset", "šestset", "sedmset", "osmset", "devětset"};

QString word(const char *w)
{
    return QString::fromUtf8(w);
}

// Words of a two-digit value: the unit word up to 19, else tens and units.
QString twoDigits(int n)
{
    // Values from 10 to 19 have words of their own, so the "deset" entry of kTens is not reached
    // from here.
    if (n < 20)
        return word(kUnits[static_cast<std::size_t>(n)]);
    return word(kTens[static_cast<std::size_t>(n / 10)]) + word(kUnits[static_cast<std::size_t>(n % 10)]);
}

// Words of a group of up to three digits; empty for 0.
QString group(int n)
{
    return word(kHundreds[static_cast<std::size_t>(n / 100)]) + twoDigits(n % 100);
}

// The name of a power of a thousand after its count: one, two to four, five and more.
struct Scale {
    const char *one, *few, *many;
};
const std::array<Scale, 5> kScales = {{
    {"tisíc", "tisíce", "tisíc"},
    {"milion", "miliony", "milionů"},
    {"miliarda", "miliardy", "miliard"},
    {"bilion", "biliony", "bilionů"},
    {"biliarda", "biliardy", "biliard"},
}};

QString scaleWords(int count, std::size_t power)
{
    const Scale &s = kScales[power];
    // Milliards and biliards are feminine: "jedna miliarda", "dvě miliardy".
    const bool feminine = power == 2 || power == 4;
    QString c = group(count);
    // Only the last word changes: 21 becomes group(20) and "jedna". 11 leaves a remainder of 11
    // and keeps "jedenáct".
    if (feminine && count % 100 == 1)
        c = group(count - 1) + QStringLiteral("jedna");
    else if (feminine && count % 100 == 2)
        c = group(count - 2) + QStringLiteral("dvě");
    // The form follows the whole count, not its last digit, so 21 takes the form for many.
    const char *name = count == 1 ? s.one : (count >= 2 && count <= 4) ? s.few : s.many;
    return c + word(name);
}

}  // namespace

QString prevod(double amount)
{
    const QString text = formatPattern(amount, kWordsPattern);
    const QString hellerText = text.right(2);
    // Drops the point and two decimals that kWordsPattern gives a finite amount.
    QString integer = text.left(text.size() - 3);
    QString sign;
    if (integer.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("minus");
        integer.remove(0, 1);
    }

    QString crowns;
    if (integer.size() == 1) {
        // group gives no word for 0, so zero crowns need their own.
        crowns = integer == QLatin1String("0") ? QStringLiteral("nula") : group(integer.toInt());
    } else if (integer.size() > 3 * static_cast<qsizetype>(kScales.size() + 1)) {
        // kScales names five powers; with the units that makes six groups, or 18 digits.
        crowns = integer;  // far beyond any cash amount: the digits themselves
    } else {
        // Groups of three digits from the right: units, thousands, millions, ...
        QStringList groups;
        // "12345" is cut into "345" and then "12"; prepending keeps the highest group first.
        for (qsizetype end = integer.size(); end > 0; end -= 3)
            groups.prepend(integer.mid(std::max<qsizetype>(0, end - 3), std::min<qsizetype>(3, end)));
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const int n = groups.at(i).toInt();
            // For 12 and 345 the powers are 1 and 0, giving "dvanácttisíc" and
            // "třistačtyřicetpět". A zero group above the units is left out with its scale name.
            const auto power = static_cast<std::size_t>(groups.size() - 1 - i);
            if (power == 0)
                crowns += group(n);
            else if (n != 0)
                crowns += scaleWords(n, power - 1);
        }
    }
    QString hellers;
    if (hellerText != QLatin1String("00"))
        hellers = QLatin1Char(' ') + hellerText + QStringLiteral("/100");
    return sign + crowns + hellers;
}

}  // namespace printing
