#include "dateentry.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>

namespace shell {

DateEntry::DateEntry(QWidget *parent) : QLineEdit(parent), calendar_(new QCalendarWidget(this))
{
    // Digits, dots and blanks only ("1. 1. 2027" as Czech typography writes
    // it, no-break blanks of a pasted date too); whether they make a date is
    // decided when the field is left, so a half-typed date can still be mended.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9. \\x{00A0}\\x{2009}\\x{202F}]{0,16}")), this));
    setPlaceholderText(QStringLiteral("dd.mm.rrrr"));

    calendar_->setWindowFlags(Qt::Popup);
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->hide();
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate &d) {
        setDate(d);
        calendar_->hide();
        setFocus(Qt::OtherFocusReason);
    });
    connect(calendar_, &QCalendarWidget::activated, calendar_, &QWidget::hide);

    QAction *open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Kalendář"));
    connect(open, &QAction::triggered, this, &DateEntry::showCalendar);
}

QDate DateEntry::date() const
{
    const TypedDate t = typed();
    return t.state == TypedDate::Valid ? t.date : QDate();
}

void DateEntry::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

void DateEntry::showCalendar()
{
    const QDate d = date();
    calendar_->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateEntry::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // However the field is entered, typing replaces the whole date; a second
    // click places the cursor to mend one digit.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason: selectAll(); break;
    case Qt::MouseFocusReason:
        // After the press that would place the cursor.
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
        break;
    default: break;
    }
}

}  // namespace shell
