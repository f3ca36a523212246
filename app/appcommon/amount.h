// Amounts as the cash register shows and hands them on: rounded to the
// heller half away from zero, as they are stored, "." before the hellers.
#pragma once

#include <QString>

namespace appcommon {

// Digits fill the placeholders "#" and "0" of a pattern from the right;
// blanks between them group the integer part, "." separates the hellers.
// Unused leading "#" and their blanks are left out; digits beyond the
// pattern go in front. Never "-0.00".
inline const QString kPlainPattern = QStringLiteral("0.00");             // the entry window, the EET sale
inline const QString kBalancePattern = QStringLiteral("## ### ##0.00");  // the balance of the cash book
inline const QString kTotalPattern = QStringLiteral("### ##0.00");       // card and period totals

QString formatAmount(double value, const QString &pattern = kPlainPattern);

}  // namespace appcommon
