// Qt values as bound parameters of the database layer, for the cash
// register's logic libraries.
#pragma once

#include "db/db.h"

#include <QDateTime>
#include <QString>

namespace sqlparams {

inline db::Param text(const QString &s)
{
    return db::text(s.toStdString());
}

inline db::Param date(const QDate &d)
{
    return db::DateTime{d.year(), d.month(), d.day(), 0, 0, 0, true};
}

inline db::Param timestamp(const QDate &d, const QTime &t)
{
    return db::DateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), false};
}

inline db::Param timestamp(const QDateTime &t)
{
    return timestamp(t.date(), t.time());
}

}  // namespace sqlparams
