// Voucher numbers of a cost centre: the running number over all years
// (cidok), the number within the year of the voucher date (cidokrok) and the
// printed number pokdoklad. Lines numbered 99999 or more take no part.
#pragma once

#include "db/db.h"
#include "db/transaction.h"

#include <QDate>
#include <QString>

#include <optional>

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

// How often a commit or a reversal is tried when the cluster aborts it
// because another node stored a voucher of the centre at the same time.
inline constexpr int kNumberingAttempts = 100;

// A pause of a few milliseconds, of random length, before the next try.
void pauseBeforeRetry(int attempt);

// Holds the numbering of a centre for one transaction, begun here: the
// centre's row of pokl_cislovani is advanced first, so that on one server
// the row lock serialises the writers of voucher numbers (commit, reversal,
// cancel) and on a Galera cluster the row's change is replicated at once
// and holds the others on every node. Rolled back on every way out unless
// commit() ran. A wait longer than waitSeconds leaves it not held; a
// conflict throws db::Error (isConflict()).
class NumberingLock {
public:
    NumberingLock(db::Connection &connection, const QString &centre, int waitSeconds);
    ~NumberingLock();
    NumberingLock(const NumberingLock &) = delete;
    NumberingLock &operator=(const NumberingLock &) = delete;
    bool held() const { return transaction_.has_value(); }
    // Before a statement that must not run on its own: throws a conflict
    // when the cluster has rolled the transaction back under us (a node's
    // replicated change wins over a local one, at times without an error
    // to the statement it interrupted).
    void ensureOpen() const;
    // Throws db::Error; a conflict here means nothing was stored.
    void commit();
    // For a refusal or a failed statement: keeps what the transaction did so
    // far (the working table's changes; a failed statement has undone its
    // own), as the statements would have left it without a transaction.
    void keepWhatIsDone() noexcept;

private:
    db::Connection &connection_;
    std::optional<db::Transaction> transaction_;
};

}  // namespace entry
