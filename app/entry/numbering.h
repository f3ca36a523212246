// Voucher numbers of a cost centre: the running number over all years
// (cidok), the number within the year of the voucher date (cidokrok) and the
// printed number pokdoklad. Lines numbered 99999 or more take no part.
#pragma once

#include "db/db.h"

#include <QDate>
#include <QString>

namespace entry {

struct VoucherNumber {
    int cidok = 1;
    int cidokrok = 1;
    QString pokdoklad;
};

int nextCidok(db::Connection &connection, const QString &centre);
int nextCidokrok(db::Connection &connection, const QString &centre, int year);

// Year, cash-register identifier, two-digit centre and the number within
// the year; from 1000 on the thousands move into the year part.
QString pokdoklad(int year, const QString &identifier, const QString &centre, int cidokrok);

VoucherNumber nextVoucherNumber(db::Connection &connection, const QString &centre, const QString &identifier,
                                const QDate &voucherDate);

// Name of the named lock that serialises numbering of one centre.
std::string numberingLockName(const QString &centre);

// Holds the numbering lock of a centre, taken by every writer of voucher
// numbers (commit, reversal); released on every way out.
class NumberingLock {
public:
    NumberingLock(db::Connection &connection, const QString &centre, int waitSeconds);
    ~NumberingLock();
    NumberingLock(const NumberingLock &) = delete;
    NumberingLock &operator=(const NumberingLock &) = delete;
    bool held() const { return held_; }

private:
    db::Connection &connection_;
    std::string name_;
    bool held_ = false;
};

}  // namespace entry
