/*
 * Builds the bar's controls, sets their starting values and positions them by hand, without a Qt
 * layout. The range exists twice: as text in the two date edits and as the accepted dates from_
 * and to_. Leaving a date edit goes through dateLeft, which either moves the typed date into the
 * accepted one or puts the accepted one back. period() reads the edits and falls back on the
 * accepted dates, so it also answers while the user is typing. layOut works from the fixed widths
 * given in the constructor and chooses between one row and two.
 */
#include "periodbar.h"

#include "dateentry.h"
#include "named.h"

#include "appcommon/amount.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolTip>

#include <algorithm>

namespace shell {

PeriodBar::PeriodBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("periodBar"));
    setFixedHeight(32);
    // The #periodBar selector keeps the gradient off the child widgets and depends on the object
    // name set above.
    setStyleSheet(QStringLiteral("#periodBar { background: qlineargradient(x1:0, y1:0, x2:0, "
                                 "y2:1, stop:0 #f4f8fb, stop:1 #d9e4ec); }"));
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    periodFrom = named(new DateEntry(this), "periodFrom");
    periodTo = named(new DateEntry(this), "periodTo");
    timeFromEdit = named(new QTimeEdit(QTime(7, 0, 0), this), "timeFromEdit");
    timeToEdit = named(new QTimeEdit(QTime(17, 0, 0), this), "timeToEdit");
    for (DateEntry *d : {periodFrom, periodTo}) {
        d->setFixedWidth(98);
        QTextCharFormat weekend;
        weekend.setForeground(QColor(200, 0, 0));
        d->calendarWidget()->setWeekdayTextFormat(Qt::Saturday, weekend);
        d->calendarWidget()->setWeekdayTextFormat(Qt::Sunday, weekend);
        d->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
        d->calendarWidget()->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    }
    // The kept date goes to dateLeft by reference, so accepting a typed date writes straight into
    // the member. editingFinished comes on Enter as well as on loss of focus.
    connect(periodFrom, &QLineEdit::editingFinished, this, [this] { dateLeft(periodFrom, from_); });
    connect(periodTo, &QLineEdit::editingFinished, this, [this] { dateLeft(periodTo, to_); });
    // Gives from_ and to_ their first values; until then they are invalid dates and dateLeft would
    // have nothing to put back.
    setDates(QDate::currentDate(), QDate::currentDate());
    periodFrom->setToolTip(QStringLiteral("Datum od"));
    periodTo->setToolTip(QStringLiteral("Datum do"));
    for (QTimeEdit *t : {timeFromEdit, timeToEdit}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        t->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
        t->setFixedWidth(76);
    }
    byEntryTimeButton = named(new QPushButton(QStringLiteral("Podle data\npořízení"), this), "byEntryTimeButton");
    byVoucherDateButton = named(new QPushButton(QStringLiteral("Podle data\ndokladu"), this), "byVoucherDateButton");
    for (QPushButton *b : {byEntryTimeButton, byVoucherDateButton}) {
        b->setFixedSize(80, 28);
        b->setStyleSheet(QStringLiteral("font-size: 8pt; padding: 0px;"));
    }
    connect(byEntryTimeButton, &QPushButton::clicked, this, &PeriodBar::byEntryTime);
    connect(byVoucherDateButton, &QPushButton::clicked, this, &PeriodBar::byVoucherDate);
    centreLabel = named(new QLabel(this), "centreLabel");
    centreLabel->setStyleSheet(QStringLiteral("color: #1f3f5f; font-weight: bold;"));
    periodCashLabel = named(new QLabel(QStringLiteral("0.00"), this), "periodCashLabel");
    periodCashLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    periodCardLabel = named(new QLabel(QStringLiteral("(0.00)"), this), "periodCardLabel");
    for (QLabel *lab : {periodCashLabel, periodCardLabel}) {
        lab->setFixedWidth(170);
        lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Ends the typing in one edit. A valid date becomes the kept one; in any other state `kept` is
// unchanged and goes back into the edit, with a tooltip when the state is Invalid.
void PeriodBar::dateLeft(DateEntry *edit, QDate &kept)
{
    const TypedDate typed = edit->typed();
    if (typed.state == TypedDate::Valid) {
        kept = typed.date;
        edit->setDate(kept);
        return;
    }
    // Taken before setDate replaces the text, because the message below quotes what was typed.
    const QString text = edit->text().trimmed();
    edit->setDate(kept);
    if (typed.state == TypedDate::Invalid)
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), kBadDate.arg(text), edit);
}

registry::Period PeriodBar::period() const
{
    // A date being typed counts once it is a date; until then the range's own.
    const auto dateOf = [](const DateEntry *edit, const QDate &kept) {
        const QDate typed = edit->date();
        return typed.isValid() ? typed : kept;
    };
    // The times are filled in for both kinds of selection; whoever runs the statement decides
    // whether they count.
    registry::Period p;
    p.from = dateOf(periodFrom, from_);
    p.to = dateOf(periodTo, to_);
    p.timeFrom = timeFromEdit->time();
    p.timeTo = timeToEdit->time();
    return p;
}

// Replaces the accepted dates along with the edits, so a later refused entry returns to these
// dates. They are stored unchecked: pass valid dates, since period() falls back on them.
void PeriodBar::setDates(const QDate &from, const QDate &to)
{
    from_ = from;
    to_ = to;
    periodFrom->setDate(from);
    periodTo->setDate(to);
}

void PeriodBar::setTimes(const QTime &from, const QTime &to)
{
    timeFromEdit->setTime(from);
    timeToEdit->setTime(to);
}

void PeriodBar::setCentre(const QString &centre)
{
    centreLabel->setText(QStringLiteral("Pokl: ") + centre);
}

// A total without a value gets a fixed zero text, so the optional is dereferenced only when it
// holds a number. The card total stands in parentheses.
void PeriodBar::setTotals(const std::optional<double> &cash, const std::optional<double> &card)
{
    periodCashLabel->setText(cash ? appcommon::formatAmount(*cash, appcommon::kTotalPattern) : QStringLiteral("0,00"));
    periodCardLabel->setText(card ? QStringLiteral("(") + appcommon::formatAmount(*card, appcommon::kTotalPattern) +
                                        QStringLiteral(")")
                                  : QStringLiteral("(0,00)"));
}

void PeriodBar::setBase(const QColor &colour)
{
    // The list type is spelled out because the edits have different pointer types, from which a
    // plain braced list can't deduce one.
    for (QWidget *w : std::initializer_list<QWidget *>{timeFromEdit, timeToEdit, periodFrom, periodTo}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, colour);
        w->setPalette(p);
    }
}

// layOut may change the height and so cause another resize event. That settles, because the choice
// of rows depends on widths alone.
void PeriodBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut(width());
}

void PeriodBar::layOut(int w)
{
    update();
    int x = 4;
    // Centres a control in a 30 px row starting at y, then moves x past it and the gap. A 28 px
    // button in the first row lands at 1 + (30 - 28) / 2 = 2.
    const auto place = [&](QWidget *c, int y, int gap) {
        c->move(x, y + (30 - c->height()) / 2);
        x += c->width() + gap;
    };
    // Must come before the widths are added up, as the label's width follows its text.
    centreLabel->adjustSize();
    const int rangeWidth =
        4 + periodFrom->width() + timeFromEdit->width() + periodTo->width() + timeToEdit->width() + 20;
    const int wide = rangeWidth + byEntryTimeButton->width() + byVoucherDateButton->width() + 16 + centreLabel->width();
    // The 196 px on the right are kept for the totals. With the fixed widths the range takes 4 +
    // 98 + 76 + 98 + 76 + 20 = 372, and the buttons and gaps bring it to 548. A centre label of 60
    // px makes 608, so one row needs a bar of at least 804 px.
    const bool oneRow = wide <= w - 196;
    place(periodFrom, 1, 4);
    place(timeFromEdit, 1, 10);
    place(periodTo, 1, 4);
    place(timeToEdit, 1, 10);
    if (!oneRow)
        x = 4;
    const int y = oneRow ? 1 : 33;
    place(byEntryTimeButton, y, 4);
    place(byVoucherDateButton, y, 8);
    // Set against the left edge of the totals' space, but not further left than the end of the
    // buttons.
    centreLabel->move(std::max(x, w - 196 - centreLabel->width()), y + (30 - centreLabel->height()) / 2);
    setFixedHeight(oneRow ? 32 : 64);
    // With two rows the totals move down as well, beside the buttons and the centre.
    const int top = oneRow ? 0 : 32;
    periodCashLabel->setGeometry(w - 188, top + 1, periodCashLabel->width(), 15);
    periodCardLabel->setGeometry(w - 178, top + 16, periodCardLabel->width(), 15);
}

}  // namespace shell
