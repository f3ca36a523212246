/*
 * Computes the dates and captions of three consecutive months from the dates passed in, keeping no
 * state. Both calendar functions step from day 1 of a month, which exists in every month, and put
 * the wanted day number in afterwards.
 */
#include "calendar.h"

namespace shell {

namespace {

QDate nextMonth(const QDate &first)
{
    return first.month() == 12 ? QDate(first.year() + 1, 1, 1) : QDate(first.year(), first.month() + 1, 1);
}

}  // namespace

QString monthName(int month)
{
    static const char *const names[] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                                        "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};
    // The range test guards the array index. An invalid QDate has month 0 and so gets an empty
    // name.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

QString monthCaption(const QDate &date)
{
    return monthName(date.month()) + QLatin1Char(' ') + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

std::array<QDate, 3> calendarMonths(const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    const QDate second = nextMonth(first);
    const QDate third = nextMonth(second);
    // 31 January 2027 gives 1 February, as 31 exceeds 28, and then 31 March.
    const auto onDay = [&](const QDate &m) {
        return date.day() <= m.daysInMonth() ? QDate(m.year(), m.month(), date.day()) : m;
    };
    return {date, onDay(second), onDay(third)};
}

std::array<QDate, 3> calendarToday(const QDate &today, const std::array<QDate, 3> &current)
{
    const QDate second = nextMonth(QDate(today.year(), today.month(), 1));
    const QDate third = nextMonth(second);
    // Unlike calendarMonths(), a day too high becomes the month's last: 31 kept for February 2027
    // gives the 28th. An invalid previous date counts as day 1.
    const auto keepDay = [](const QDate &m, const QDate &was) {
        const int day = was.isValid() ? was.day() : 1;
        return QDate(m.year(), m.month(), std::min(day, m.daysInMonth()));
    };
    return {today, keepDay(second, current[1]), keepDay(third, current[2])};
}

}  // namespace shell
