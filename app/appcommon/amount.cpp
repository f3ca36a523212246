/*
 * Rounds an amount to whole hellers, splits them into integer digits and two decimals, and lays
 * the digits into the part of the pattern before its point. The decimals do not depend on the
 * pattern.
 */
#include "amount.h"

#include <cmath>

namespace appcommon {

QString formatAmount(double value, const QString &pattern)
{
    if (!std::isfinite(value))
        return QString::number(value, 'f', 2);
    // In doubles, so that no amount is too large for the rounding.
    const double hellers = std::round(std::fabs(value) * 100.0);
    // The sign is decided after rounding: -0.004 gives 0 hellers and prints as "0.00".
    const bool negative = hellers != 0 && value < 0;
    const QString digits = QString::number(std::floor(hellers / 100.0), 'f', 0);
    const int cents = static_cast<int>(std::fmod(hellers, 100.0));
    const QString decimals = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));

    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    // Walk the integer pattern from the right, placing one digit per placeholder.
    QString out;
    qsizetype d = digits.size();
    for (qsizetype i = intPattern.size() - 1; i >= 0; --i) {
        const QChar c = intPattern.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (d > 0)
                out.prepend(digits.at(--d));
            else if (c == QLatin1Char('0'))
                out.prepend(QLatin1Char('0'));
            else
                break;
        } else if (d > 0) {
            // A blank is placed only while digits remain, so 123 under "### ##0.00" gets none in
            // front.
            out.prepend(c);
        } else {
            break;
        }
    }
    // 1234567 under "### ##0.00" leaves d = 1 after six placeholders, giving "1234 567.00".
    if (d > 0)
        out.prepend(digits.left(d));
    out = out.trimmed();
    return (negative ? QStringLiteral("-") : QString()) + out + QLatin1Char('.') + decimals;
}

}  // namespace appcommon
