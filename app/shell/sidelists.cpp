/*
 * Builds two lists of the same shape, one above the other, that share one pop-up menu. Rows come
 * from each list's own model, whose signals make the amount column fit again. A right click first
 * announces the list concerned through menuOpening and then shows the menu, so a receiver can
 * adapt the shared actions to that list.
 */
#include "sidelists.h"

#include "cashbookview.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace shell {

namespace {

// Index into the columns built in the constructor, where "kc" is second; it must follow any change
// of their order.
const int kAmountColumn = 1;  // "Kč"

}  // namespace

QColor SideLists::band()
{
    return QColor(232, 232, 232);
}

SideLists::SideLists(const QList<QAction *> &menuItems, QWidget *parent) : QSplitter(Qt::Vertical, parent)
{
    const std::vector<registry::ListColumn> columns{{QStringLiteral("pokdoklad"), QStringLiteral("Doklad"), 65, false},
                                                    {QStringLiteral("kc"), QStringLiteral("Kč"), 45, false},
                                                    {QStringLiteral("datum"), QStringLiteral("Pořízeno"), 60, true}};
    const QString hint = QStringLiteral("Dvojklik - zobrazení dokladu");
    receipts_ = new CashBookView(columns, band(), hint, false);
    receipts_->setObjectName(QStringLiteral("receiptList"));
    expenditures_ = new CashBookView(columns, band(), hint, false);
    expenditures_->setObjectName(QStringLiteral("expenditureList"));

    // An amount is never cut: the column takes the widest one the list holds
    // (of the pages read so far, as they come).
    for (CashBookView *list : {receipts_, expenditures_}) {
        // Captures the pointer by value, since the lambda outlives the loop. The list is also the
        // connection's context, which ends the connection when the list goes.
        const auto fit = [list] { list->fitColumnToNumbers(kAmountColumn, list->rows()->extremeTexts(kAmountColumn)); };
        connect(list->rows(), &QAbstractItemModel::modelReset, list, fit);
        // A reset covers only the rows present at that moment; a page read later may bring a wider
        // amount, so it is measured again.
        connect(list->rows(), &registry::CashBookModel::rowsFetched, list, fit);
    }

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("sideMenu"));
    for (QAction *item : menuItems) {
        if (item)
            menu_->addAction(item);
        else
            menu_->addSeparator();
    }
    for (CashBookView *list : {receipts_, expenditures_})
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            // Must come before popup, so that directly connected slots have set up the actions
            // when the menu appears. popup returns at once and does not wait for a choice.
            emit menuOpening(list);
            menu_->popup(list->viewport()->mapToGlobal(at));
        });

    const auto titled = [this](const QString &title, const char *name, CashBookView *list) {
        auto *w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(name));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        auto *t = new QLabel(title, w);
        t->setStyleSheet(QStringLiteral("background: #dfe7ef; color: #1f3f5f; font-weight: bold; padding: 3px 4px;"));
        l->addWidget(t);
        // The stretch of 1 gives the list all the height the title does not need. Adding it to the
        // layout also gives the list, made without a parent, its owner.
        l->addWidget(list, 1);
        return w;
    };
    addWidget(titled(QStringLiteral("Seznam příjmových dokladů"), "receiptsPanel", receipts_));
    addWidget(titled(QStringLiteral("Seznam výdajových dokladů"), "expendituresPanel", expenditures_));
    setObjectName(QStringLiteral("sideLists"));
    setHandleWidth(3);
    // Both indexes refer to panels already added above. When the window grows, the extra height
    // goes to the receipts and the expenditures keep theirs.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    setSizes({300, 300});
}

}  // namespace shell
