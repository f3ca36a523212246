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
    setObjectName(QStringLiteral("LMDPanelFill3"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *caption = new QLabel(QStringLiteral("VYBRANÉ DOKLADY"), this);
    caption->setStyleSheet(QStringLiteral("background: #1f6794; color: white; font-weight: bold; padding: 3px 6px;"));
    l->addWidget(caption);
    suiImagePanel4 = new PeriodBar(this);
    l->addWidget(suiImagePanel4);

    ExRxDBGrid3 =
        named(new CashBookView({{QStringLiteral("pokdoklad"), QStringLiteral("Doklad"), 67, false},
                                {QStringLiteral("zedne"), QStringLiteral("Ze dne"), 60, false},
                                {QStringLiteral("text"), QStringLiteral("Popis"), 188, false},
                                {QStringLiteral("pohyb"), QStringLiteral("Pohyb"), 42, false},
                                {QStringLiteral("typ"), QStringLiteral("Typ"), 34, false},
                                {QStringLiteral("kc"), QStringLiteral("Kč"), 70, false},
                                {QStringLiteral("datum"), QStringLiteral("Datum pořízení"), 109, false}},
                               QColor(211, 231, 211), QStringLiteral("Dvojklik - detail řádku dokladu"), true, this),
              "ExRxDBGrid3");
    ExRxDBGrid3->horizontalHeader()->setCursor(Qt::PointingHandCursor);  // titles sort and search
    ExRxDBGrid3->horizontalHeader()->setSectionsClickable(true);
    connect(ExRxDBGrid3->horizontalHeader(), &QHeaderView::sectionClicked, this, &SelectionPanel::titleClicked);
    l->addWidget(ExRxDBGrid3, 1);

    suiPopupMenu3 = named(new QMenu(this), "suiPopupMenu3");
    auto *typeGroup = new QActionGroup(this);
    MenuItem1 = named(suiPopupMenu3->addAction(QStringLiteral("všechny typy dokladů")), "MenuItem1");
    MenuItem2 = named(suiPopupMenu3->addAction(QStringLiteral("jen typ dokladu")), "MenuItem2");
    for (QAction *a : {MenuItem1, MenuItem2}) {
        a->setCheckable(true);
        typeGroup->addAction(a);
    }
    MenuItem1->setChecked(true);
    suiPopupMenu3->addSeparator();
    FiltrovatpodleDI1 = named(suiPopupMenu3->addAction(QStringLiteral("filtrovat podle DIČ")), "FiltrovatpodleDI1");
    FiltrovatpodleDI1->setCheckable(true);
    suiPopupMenu3->addSeparator();
    Zruitsetdn1 = named(suiPopupMenu3->addAction(QStringLiteral("zrušit setřídění")), "Zruitsetdn1");
    connect(ExRxDBGrid3, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        emit menuOpening();
        suiPopupMenu3->popup(ExRxDBGrid3->viewport()->mapToGlobal(p));
    });

    auto *nav = new QWidget(this);
    auto *nl = new QHBoxLayout(nav);
    nl->setContentsMargins(2, 1, 2, 1);
    nl->setSpacing(1);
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
    CashBookView *list = ExRxDBGrid3;
    connect(first, &QToolButton::clicked, list, [list] { list->setCurrentRow(0); });
    connect(prior, &QToolButton::clicked, list, [list] { list->setCurrentRow(std::max(0, list->currentRow() - 1)); });
    connect(next, &QToolButton::clicked, list,
            [list] { list->setCurrentRow(std::min(list->rows()->rowCount() - 1, list->currentRow() + 1)); });
    connect(last, &QToolButton::clicked, list, &CashBookView::moveToLast);
    l->addWidget(nav);
}

void SelectionPanel::toggleDicFilter(Dialogs &dialogs)
{
    registry::CashBookModel *rows = ExRxDBGrid3->rows();
    if (rows->isFiltered()) {
        FiltrovatpodleDI1->setChecked(false);
        rows->clearDicFilter();
        return;
    }
    const auto text = dialogs.input({QStringLiteral("Varnel05"), QStringLiteral("Filtr na DIČ:")});
    if (!text) {
        FiltrovatpodleDI1->setChecked(false);
        return;
    }
    rows->clearDicFilter();
    rows->setDicFilter(*text);
    FiltrovatpodleDI1->setChecked(true);
}

void SelectionPanel::sortAndSearch(int column, Dialogs &dialogs)
{
    // 1: sort, staying on the same line
    ExRxDBGrid3->sortKeepingLine(column);
    // 2, 3
    const QString title = ExRxDBGrid3->rows()->headerData(column, Qt::Horizontal).toString();
    const auto text =
        dialogs.input({QStringLiteral("Varnel05"), QStringLiteral("Vyhledat - ") + title + QStringLiteral(":")});
    if (!text)
        return;
    const int remembered = ExRxDBGrid3->currentRow();
    if (const auto found = ExRxDBGrid3->rows()->findPrefix(column, *text))
        ExRxDBGrid3->setCurrentRow(*found);
    else
        ExRxDBGrid3->setCurrentRow(remembered);
}

void SelectionPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    suiImagePanel4->layOut(width());
}

}  // namespace shell
