// Arithmetic, rate lists, type entries and the checks of one voucher line.
// No widgets here: the entry window reads its controls, calls these and
// shows the result.
#pragma once

#include "shell/typeddate.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace entry {

// Half away from zero: 2.5 -> 3, -2.5 -> -3.
double RoundHalfAway(double x);
// Through x times ten to the n, so 2 rounds to hellers and 0 to crowns.
double RoundDecimals(double x, int n);

// Field n of a separated text, counted from 0; a missing field is empty.
QString field(const QString &text, int n, QChar separator = QLatin1Char(';'));

// One entry of receiptTypes/expenditureTypes: "zkratka popis;pokladna;zaklad;dph;zaok;sazba;koddp;eet".
// The description is free text and may hold ";" itself, so the seven fixed
// fields are the last seven of the entry and the item text is all before them.
struct TypeEntry {
    QString text;  // field 0, the item of the type box
    QString ucet1, ucet2, ucet3, ucet4;
    QString sazba, koddp, eet;

    static TypeEntry parse(const QString &entry);
    // The first three characters of the item text, trimmed.
    QString code() const;
    bool isFuel() const;  // first word begins with "PH"
};
QString typeCode(const QString &itemText);
// The item texts of the type box, one per entry.
QStringList typeItems(const QStringList &entries);

// An amount as typed: digits with "," or "." as the decimal separator and
// an optional leading "-"; the thousands may be set apart by a blank, a
// no-break or a narrow no-break blank ("1 234,50"), each group of three
// digits. Blanks around it are ignored and an empty field is 0. Nothing
// when the text is not such a number.
std::optional<double> parseAmount(const QString &text);
inline const QString kNotAnAmount = QStringLiteral("„%1“ není číslo! Zadejte částku, např. 1 234,50 nebo 99.99.");

// What a line can carry in each amount field: the EET message takes at
// most eight integer digits, and the cash voucher and the cash book are laid
// out for the same. Checked on the value rounded to hellers, as it is stored.
inline constexpr double kAmountLimit = 99999999.99;
bool withinAmountLimit(double value);
// The refusal of a value beyond the limit, naming the field and the limit.
QString amountOutOfRange(const QString &fieldCaption, double value, const QString &unit = QStringLiteral("Kč"));

// A voucher date as typed, as every date field of the program reads it.
using shell::kBadDate;
using shell::parseTypedDate;
using shell::TypedDate;

// What the rate boxes hold for a voucher date (an invalid date stands for
// an empty date edit).
struct RateLists {
    QStringList rateItems;    // the rate box
    QString rateText;         // its text
    QStringList recordItems;  // the line rate box, "DPH v záznamu"
};
RateLists ratesForDate(const QDate &date);
// The list entry a type's rate code selects: "0", "S", "N", "V" select
// entries 0 to 3. The shorter lists before 2013 have three entries; a code
// past the end selects the last one. Nothing for any other code.
std::optional<QString> rateForCode(const QStringList &rateItems, const QString &code);

// Base, VAT and amount of a line.
struct Amounts {
    double zakl = 0;
    double dan = 0;
    double kc = 0;
    double rounding() const { return kc - (zakl + dan); }
};
// Leaving the base (also the rate boxes); the caller checks that the base
// is not 0.
Amounts afterBase(Amounts a, const QString &rateText);
// Leaving the VAT.
Amounts afterVat(Amounts a);
// Leaving the amount: splits it when base and VAT are both 0. Nothing when
// the rate is not a whole number (the amount stays unsplit).
std::optional<Amounts> afterAmount(Amounts a, const QString &rateText, bool noVatSplit);
// A new rate (typed, or set by the type, the date or "DPH v záznamu") makes
// the VAT of the old one wrong. A line whose amount was split keeps that
// amount and is split again; otherwise the base keeps and VAT and amount
// follow it. Nothing when the line has no base yet or the split cannot be
// made at this rate text (it is refused when the line is saved).
enum class AmountSource { Base, Amount };
std::optional<Amounts> afterRateChange(Amounts a, const QString &rateText, AmountSource source, bool noVatSplit);
// The rounding label, "##0.00".
QString formatRounding(double value);

// The checks of "Zapsat", in their order.
enum class Focus { Unchanged, Text, Amount, VariableSymbol, Rate, Base, Vat, Litres };
struct Refusal {
    QString message;
    Focus focus = Focus::Unchanged;
};

inline const QString kRoundingError = QStringLiteral("Chyba částky zaokrouhlení!");
inline const QString kWholeCrowns = QStringLiteral("Doklad jen na celé Kč!");
inline const QString kIncomplete = QStringLiteral("Neúplné údaje (popis, Kč, datum, základ DPH)!");
inline const QString kVatAtZero = QStringLiteral("Nesrovnalost u DPH 0 nesmí být částka DPH!");
inline const QString kRateNotWhole = QStringLiteral("Sazba DPH „%1“ není celé číslo!");
inline const QString kNoVariableSymbol = QStringLiteral("Chybí údaj (variabilní symbol)!");
inline const QString kSaveLineQuestion = QStringLiteral("Uložit řádek pokladního dokladu?");
inline const QString kCaption = QStringLiteral("Zápis dokladu");

struct LineInput {
    QString roundingLabel;
    double kc = 0, zakl = 0, dan = 0;
    bool dateEmpty = false;
    QString text;
    QString rateText;
    QString variableSymbol;
    double phm = 0;  // litres of a fuel line
};
// vsFlag is asked only when the checks before it pass: the upper-cased vs
// of the line's type, "N" when the type is unknown. An amount beyond
// kAmountLimit (typed, or computed from the base) is refused first: the
// line could be neither sent to EET nor printed. A rate that is not a
// whole number is refused before the rate-0 check, since the line would
// otherwise be stored at rate 0 whatever its VAT.
std::optional<Refusal> checkLine(const LineInput &line, const std::function<QString()> &vsFlag);

}  // namespace entry
