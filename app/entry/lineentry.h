// Arithmetic, rate lists, type entries and the checks of one voucher line.
// No widgets here: the entry window reads its controls, calls these and
// shows the result.
#pragma once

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

// One entry of typyP/typyV: "zkratka popis;pokladna;zaklad;dph;zaok;sazba;koddp;eet".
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
QStringList typeItems(const QStringList &entries);

// "0.00" style with two decimals and "." as separator; never "-0.00".
QString formatAmount(double value);

// What the rate boxes hold for a voucher date (an invalid date stands for
// an empty date edit).
struct RateLists {
    QStringList rateItems;    // suinumberedit1
    QString rateText;         // its text
    QStringList recordItems;  // suiComboBox1, "DPH v záznamu"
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
// The rounding label, "##0.00".
QString formatRounding(double value);

// The checks of "Zapsat", in their order.
enum class Focus { Unchanged, Text, Amount, VariableSymbol };
struct Refusal {
    QString message;
    Focus focus = Focus::Unchanged;
};

inline const QString kRoundingError = QStringLiteral("Chyba částky zaokrouhlení!");
inline const QString kWholeCrowns = QStringLiteral("Doklad jen na celé Kč!");
inline const QString kIncomplete = QStringLiteral("Neúplné údaje (popis, Kč, datum, základ DPH)!");
inline const QString kVatAtZero = QStringLiteral("Nesrovnalost u DPH 0 nesmí být částka DPH!");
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
};
// vsFlag is asked only when the first four checks pass: the upper-cased vs
// of the line's type, "N" when the type is unknown.
std::optional<Refusal> checkLine(const LineInput &line, const std::function<QString()> &vsFlag);

}  // namespace entry
