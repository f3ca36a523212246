// Amounts as the printed reports show them: fixed number patterns and the
// amount in words of the cash voucher.
#pragma once

#include <QString>

namespace printing {

// Digits fill the placeholders "#" and "0" of the pattern from the right,
// rounded to the heller half away from zero. Unlike the windows' formatter,
// every other character of the integer pattern is printed as it stands, so
// "### ##0.00" gives " 21.00" and "1234 567.50"; digits beyond the pattern
// go in front, ungrouped. A minus sign stands right before the first digit.
QString formatPattern(double value, const QString &pattern);

inline const QString kVoucherPattern = QStringLiteral("### ##0.00");
inline const QString kSumPattern = QStringLiteral("# ### ##0.00");
inline const QString kRowPattern = QStringLiteral("#####.00");
inline const QString kWordsPattern = QStringLiteral("######0.00");

// The Czech words of an amount, written together ("dvanácttisíctřistačtyřicetpět").
// Thousands, millions and milliards take the form their count asks for
// ("dvatisíce", "pětmilionů"). Hellers follow the crowns as a fraction of
// a hundred ("dvěstě 50/100"), so that 200.50 never reads as 250.
QString prevod(double amount);

}  // namespace printing
