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
    setObjectName(QStringLiteral("suiImagePanel4"));
    setFixedHeight(32);
    setStyleSheet(QStringLiteral("#suiImagePanel4 { background: qlineargradient(x1:0, y1:0, x2:0, "
                                 "y2:1, stop:0 #f4f8fb, stop:1 #d9e4ec); }"));
    setAttribute(Qt::WA_StyledBackground);
    DateEdit1 = named(new DateEntry(this), "DateEdit1");
    DateEdit2 = named(new DateEntry(this), "DateEdit2");
    timeFromEdit = named(new QTimeEdit(QTime(7, 0, 0), this), "casod");
    timeToEdit = named(new QTimeEdit(QTime(17, 0, 0), this), "casdo");
    for (DateEntry *d : {DateEdit1, DateEdit2}) {
        d->setFixedWidth(98);
        QTextCharFormat weekend;
        weekend.setForeground(QColor(200, 0, 0));
        d->calendarWidget()->setWeekdayTextFormat(Qt::Saturday, weekend);
        d->calendarWidget()->setWeekdayTextFormat(Qt::Sunday, weekend);
        d->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
        d->calendarWidget()->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    }
    connect(DateEdit1, &QLineEdit::editingFinished, this, [this] { dateLeft(DateEdit1, from_); });
    connect(DateEdit2, &QLineEdit::editingFinished, this, [this] { dateLeft(DateEdit2, to_); });
    setDates(QDate::currentDate(), QDate::currentDate());
    DateEdit1->setToolTip(QStringLiteral("Datum od"));
    DateEdit2->setToolTip(QStringLiteral("Datum do"));
    for (QTimeEdit *t : {timeFromEdit, timeToEdit}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        t->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
        t->setFixedWidth(76);
    }
    suiButton1 = named(new QPushButton(QStringLiteral("Podle data\npořízení"), this), "suiButton1");
    suiButton5 = named(new QPushButton(QStringLiteral("Podle data\ndokladu"), this), "suiButton5");
    for (QPushButton *b : {suiButton1, suiButton5}) {
        b->setFixedSize(80, 28);
        b->setStyleSheet(QStringLiteral("font-size: 8pt; padding: 0px;"));
    }
    connect(suiButton1, &QPushButton::clicked, this, &PeriodBar::byEntryTime);
    connect(suiButton5, &QPushButton::clicked, this, &PeriodBar::byVoucherDate);
    Label18 = named(new QLabel(this), "Label18");
    Label18->setStyleSheet(QStringLiteral("color: #1f3f5f; font-weight: bold;"));
    LMDLabelFill3 = named(new QLabel(QStringLiteral("0.00"), this), "LMDLabelFill3");
    LMDLabelFill3->setStyleSheet(QStringLiteral("font-weight: bold;"));
    LMDLabelFill4 = named(new QLabel(QStringLiteral("(0.00)"), this), "LMDLabelFill4");
    for (QLabel *lab : {LMDLabelFill3, LMDLabelFill4}) {
        lab->setFixedWidth(170);
        lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void PeriodBar::dateLeft(DateEntry *edit, QDate &kept)
{
    const TypedDate typed = edit->typed();
    if (typed.state == TypedDate::Valid) {
        kept = typed.date;
        edit->setDate(kept);
        return;
    }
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
    registry::Period p;
    p.from = dateOf(DateEdit1, from_);
    p.to = dateOf(DateEdit2, to_);
    p.casod = timeFromEdit->time();
    p.casdo = timeToEdit->time();
    return p;
}

void PeriodBar::setDates(const QDate &from, const QDate &to)
{
    from_ = from;
    to_ = to;
    DateEdit1->setDate(from);
    DateEdit2->setDate(to);
}

void PeriodBar::setTimes(const QTime &from, const QTime &to)
{
    timeFromEdit->setTime(from);
    timeToEdit->setTime(to);
}

void PeriodBar::setCentre(const QString &centre)
{
    Label18->setText(QStringLiteral("Pokl: ") + centre);
}

void PeriodBar::setTotals(const std::optional<double> &cash, const std::optional<double> &card)
{
    LMDLabelFill3->setText(cash ? appcommon::formatAmount(*cash, appcommon::kTotalPattern) : QStringLiteral("0,00"));
    LMDLabelFill4->setText(card ? QStringLiteral("(") + appcommon::formatAmount(*card, appcommon::kTotalPattern) +
                                      QStringLiteral(")")
                                : QStringLiteral("(0,00)"));
}

void PeriodBar::setBase(const QColor &colour)
{
    for (QWidget *w : std::initializer_list<QWidget *>{timeFromEdit, timeToEdit, DateEdit1, DateEdit2}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, colour);
        w->setPalette(p);
    }
}

void PeriodBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut(width());
}

void PeriodBar::layOut(int w)
{
    update();
    int x = 4;
    const auto place = [&](QWidget *c, int y, int gap) {
        c->move(x, y + (30 - c->height()) / 2);
        x += c->width() + gap;
    };
    Label18->adjustSize();
    const int rangeWidth =
        4 + DateEdit1->width() + timeFromEdit->width() + DateEdit2->width() + timeToEdit->width() + 20;
    const int wide = rangeWidth + suiButton1->width() + suiButton5->width() + 16 + Label18->width();
    const bool oneRow = wide <= w - 196;
    place(DateEdit1, 1, 4);
    place(timeFromEdit, 1, 10);
    place(DateEdit2, 1, 4);
    place(timeToEdit, 1, 10);
    if (!oneRow)
        x = 4;
    const int y = oneRow ? 1 : 33;
    place(suiButton1, y, 4);
    place(suiButton5, y, 8);
    Label18->move(std::max(x, w - 196 - Label18->width()), y + (30 - Label18->height()) / 2);
    setFixedHeight(oneRow ? 32 : 64);
    const int top = oneRow ? 0 : 32;
    LMDLabelFill3->setGeometry(w - 188, top + 1, LMDLabelFill3->width(), 15);
    LMDLabelFill4->setGeometry(w - 178, top + 16, LMDLabelFill4->width(), 15);
}

}  // namespace shell
