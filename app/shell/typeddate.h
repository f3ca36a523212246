// A date as a cashier types it, shared by every date field of the program.
#pragma once

#include <QDate>
#include <QString>

namespace shell {

// "d.m.yyyy" (one or two digits for day and month; blanks may follow each
// dot, as in "1. 1. 2027") or "ddmmyyyy" without dots, in the years 1900 to
// 2999. Empty: nothing typed (blanks and dots only).
struct TypedDate {
    enum State { Empty, Valid, Invalid } state = Empty;
    QDate date;  // valid only in state Valid
};
TypedDate parseTypedDate(const QString &text);
inline const QString kBadDate =
    QStringLiteral("„%1“ není platné datum! Zadejte den, měsíc a rok jako dd.mm.rrrr, d. m. rrrr nebo ddmmrrrr.");

}  // namespace shell
