// The bar over the selection list: the range of dates and times, the two
// buttons that rebuild the selection by entry time or by voucher date, the
// centre in force and the totals of the range.
#pragma once

#include "register/liststatements.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTimeEdit;

namespace shell {

class DateEntry;

class PeriodBar : public QWidget {
    Q_OBJECT
public:
    explicit PeriodBar(QWidget *parent = nullptr);

    registry::Period period() const;
    void setDates(const QDate &from, const QDate &to);
    void setTimes(const QTime &timeFrom, const QTime &timeTo);
    // "Pokl: " and the centre.
    void setCentre(const QString &centre);
    // The cash and the card total of the range; one that could not be read shows 0.
    void setTotals(const std::optional<double> &cash, const std::optional<double> &card);
    // The range's edits on the lists' background.
    void setBase(const QColor &colour);
    // One row of 32 px; when `width` is too narrow for the range and the
    // totals side by side, the buttons and the centre go to a second row.
    void layOut(int width);

signals:
    void byEntryTime();    // "Podle data pořízení"
    void byVoucherDate();  // "Podle data dokladu"

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The range is typed as a whole date, as everywhere in the program; what
    // is no date is refused where it was typed and the range keeps its date.
    void dateLeft(DateEntry *edit, QDate &kept);

    DateEntry *periodFrom, *periodTo;
    QDate from_, to_;  // the range's dates as last accepted
    QTimeEdit *timeFromEdit, *timeToEdit;
    QPushButton *byEntryTimeButton, *byVoucherDateButton;
    QLabel *centreLabel, *periodCashLabel, *periodCardLabel;
};

}  // namespace shell
