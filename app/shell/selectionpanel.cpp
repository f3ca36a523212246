/*
 * Puts the period bar, the selection list and a row of navigation buttons under one another and
 * builds the list's pop-up menu. Title clicks and the opening of the menu are passed on as
 * signals; the owner answers them, calling toggleDicFilter and sortAndSearch with the Dialogs that
 * ask the user. Filtering and searching work on the list's model, and the check marks in the menu
 * are made to follow it.
 */
#include "selectionpanel.h"

#include "cashbookview.h"
#include "dialogs.h"
#include "named.h"
#include "periodbar.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

SelectionPanel::SelectionPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectionPanel"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *caption = new QLabel(QStringLiteral("VYBRANÉ DOKLADY"), this);
    caption->setStyleSheet(QStringLiteral("background: #1f6794; color: white; font-weight: bold; padding: 3px 6px;"));
    l->addWidget(caption);
    periodBar_ = new PeriodBar(this);
    l->addWidget(periodBar_);

    list_ =
        named(new CashBookView({{QStringLiteral("pokdoklad"), QStringLiteral("Doklad"), 67, false},
                                {QStringLiteral("zedne"), QStringLiteral("Ze dne"), 60, false},
                                {QStringLiteral("text"), QStringLiteral("Popis"), 188, false},
                                {QStringLiteral("pohyb"), QStringLiteral("Pohyb"), 42, false},
                                {QStringLiteral("typ"), QStringLiteral("Typ"), 34, false},
                                {QStringLiteral("kc"), QStringLiteral("Kč"), 70, false},
                                {QStringLiteral("datum"), QStringLiteral("Datum pořízení"), 109, false}},
                               QColor(211, 231, 211), QStringLiteral("Dvojklik - detail řádku dokladu"), true, this),
              "selectionList");
    list_->horizontalHeader()->setCursor(Qt::PointingHandCursor);  // titles sort and search
    // QHeaderView emits sectionClicked only while its sections are clickable.
    list_->horizontalHeader()->setSectionsClickable(true);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &SelectionPanel::titleClicked);
    l->addWidget(list_, 1);

    menu_ = named(new QMenu(this), "selectionMenu");
    // An action group is exclusive by default, so checking one of the two type items unchecks the
    // other.
    auto *typeGroup = new QActionGroup(this);
    allTypes_ = named(menu_->addAction(QStringLiteral("všechny typy dokladů")), "allTypesAction");
    oneType_ = named(menu_->addAction(QStringLiteral("jen typ dokladu")), "oneTypeAction");
    for (QAction *a : {allTypes_, oneType_}) {
        a->setCheckable(true);
        typeGroup->addAction(a);
    }
    allTypes_->setChecked(true);
    menu_->addSeparator();
    taxIdFilter_ = named(menu_->addAction(QStringLiteral("filtrovat podle DIČ")), "taxIdFilterAction");
    taxIdFilter_->setCheckable(true);
    menu_->addSeparator();
    noSort_ = named(menu_->addAction(QStringLiteral("zrušit setřídění")), "clearSortAction");
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // Emitted before the menu appears, so that directly connected slots can still update its
        // items.
        emit menuOpening();
        menu_->popup(list_->viewport()->mapToGlobal(p));
    });

    auto *nav = new QWidget(this);
    auto *nl = new QHBoxLayout(nav);
    nl->setContentsMargins(2, 1, 2, 1);
    nl->setSpacing(1);
    // An empty text selects the arrow icon; otherwise the text is shown and the arrow is ignored.
    const auto navButton = [&](Qt::ArrowType arrow, const QString &text, const QString &hint) {
        auto *b = new QToolButton(nav);
        if (text.isEmpty())
            b->setArrowType(arrow);
        else
            b->setText(text);
        b->setToolTip(hint);
        b->setFixedSize(26, 20);
        nl->addWidget(b);
        return b;
    };
    QToolButton *first = navButton(Qt::NoArrow, QStringLiteral("|◀"), QStringLiteral("první"));
    QToolButton *prior = navButton(Qt::LeftArrow, {}, QStringLiteral("předchozí"));
    QToolButton *next = navButton(Qt::RightArrow, {}, QStringLiteral("další"));
    QToolButton *last = navButton(Qt::NoArrow, QStringLiteral("▶|"), QStringLiteral("poslední"));
    nl->addStretch(1);
    CashBookView *list = list_;
    connect(first, &QToolButton::clicked, list, [list] { list->setCurrentRow(0); });
    // Stops at the first row: from row 0, max(0, -1) stays 0.
    connect(prior, &QToolButton::clicked, list, [list] { list->setCurrentRow(std::max(0, list->currentRow() - 1)); });
    // Stops at the last row: in a list of five, row 4 gives min(4, 5) = 4.
    connect(next, &QToolButton::clicked, list,
            [list] { list->setCurrentRow(std::min(list->rows()->rowCount() - 1, list->currentRow() + 1)); });
    connect(last, &QToolButton::clicked, list, &CashBookView::moveToLast);
    l->addWidget(nav);
}

// The model, not the check mark, decides whether the filter is on, because a click on a checkable
// item flips the mark before its handler runs. Each way out therefore sets the mark itself.
// setChecked emits toggled but not triggered, so a handler on triggered is not called again from
// here.
void SelectionPanel::toggleDicFilter(Dialogs &dialogs)
{
    registry::CashBookModel *rows = list_->rows();
    if (rows->isFiltered()) {
        taxIdFilter_->setChecked(false);
        rows->clearDicFilter();
        return;
    }
    const auto text = dialogs.input({QStringLiteral("Varnel05"), QStringLiteral("Filtr na DIČ:")});
    // Cancelling gives no value and takes back the mark the click has set. An empty text that was
    // confirmed is a value and goes on to the filter.
    if (!text) {
        taxIdFilter_->setChecked(false);
        return;
    }
    rows->clearDicFilter();
    rows->setDicFilter(*text);
    taxIdFilter_->setChecked(true);
}

// The sort comes before the question, so cancelling the input leaves the list sorted.
void SelectionPanel::sortAndSearch(int column, Dialogs &dialogs)
{
    // 1: sort, staying on the same line
    list_->sortKeepingLine(column);
    // 2, 3
    const QString title = list_->rows()->headerData(column, Qt::Horizontal).toString();
    const auto text =
        dialogs.input({QStringLiteral("Varnel05"), QStringLiteral("Vyhledat - ") + title + QStringLiteral(":")});
    if (!text)
        return;
    // Read after the sort, so it is the row number in the new order; the selection returns to it
    // when no line matches.
    const int remembered = list_->currentRow();
    if (const auto found = list_->rows()->findPrefix(column, *text))
        list_->setCurrentRow(*found);
    else
        list_->setCurrentRow(remembered);
}

void SelectionPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar's layout runs from the panel's width, which equals the bar's own since the layout
    // has no side margins. The bar may change its height here, and the list takes up the
    // difference.
    periodBar_->layOut(width());
}

}  // namespace shell
