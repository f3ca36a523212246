// Month arithmetic of the calendar page: three consecutive months.
#pragma once

#include <QDate>
#include <QString>

#include <array>

namespace shell {

// "leden" … "prosinec" for 1 … 12.
QString monthName(int month);
// Month name, a blank and the four-digit year.
QString monthCaption(const QDate &date);

// fillCalendars: the date's month, then the two following months, each on the
// same day number or on day 1 where the month is shorter.
std::array<QDate, 3> calendarMonths(const QDate &date);

// "D": the first calendar goes to today, the others follow it month by
// month and keep their own day numbers (clamped where a month is shorter).
std::array<QDate, 3> calendarToday(const QDate &today, const std::array<QDate, 3> &current);

}  // namespace shell
