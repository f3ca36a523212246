// Cash and card totals of the cash book, as the main window and a new
// voucher show them. All of them leave out the second series (rada2 = 1);
// the centre "00" means every centre.
#pragma once

#include "booksummary.h"
#include "db/db.h"

#include <QDateTime>
#include <QString>

namespace registry {

// Cash is platba "HOTOVĚ", card any other text; NULL counts in neither.
enum class Payment { Cash, Card };

// Signed sum of kc (receipts plus, expenditures minus) of the payment kind
// since the cash book began. A sum over no lines is 0.
double balanceTotal(db::Connection &connection, const QString &centre, Payment payment,
                    BookSource source = BookSource::Lines);

// The same over the lines whose entry time lies in [from, to].
double periodTotal(db::Connection &connection, const QString &centre, Payment payment, const QDateTime &from,
                   const QDateTime &to);

// The balance a new voucher starts from: every line of the centre, whatever
// its payment kind or series.
double voucherStartBalance(db::Connection &connection, const QString &centre, BookSource source = BookSource::Lines);

}  // namespace registry
