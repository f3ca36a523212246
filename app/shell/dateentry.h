// A date field that takes what the cashier types as a whole: "d.m.yyyy"
// or "ddmmyyyy", whatever part of it the cursor was in, with a calendar to
// pick from. Sectioned date edits overwrite one section at a time and turn
// "30122025" typed into the year into 30.12.3012; this one never guesses.
#pragma once

#include "typeddate.h"

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace shell {

class DateEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEntry(QWidget *parent = nullptr);

    // The typed date; invalid when the field is empty or holds no date.
    QDate date() const;
    TypedDate typed() const { return parseTypedDate(text()); }
    void setDate(const QDate &date);  // shown as "dd.mm.yyyy"

    // The calendar of the button in the field; a popup of its own.
    QCalendarWidget *calendarWidget() const { return calendar_; }
    void showCalendar();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QCalendarWidget *calendar_;
};

}  // namespace shell
