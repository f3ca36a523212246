#include "sidelists.h"

#include "cashbookview.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace shell {

namespace {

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
    receipts_->setObjectName(QStringLiteral("ExrxDBGrid1"));
    expenditures_ = new CashBookView(columns, band(), hint, false);
    expenditures_->setObjectName(QStringLiteral("ExrxDBGrid2"));

    // An amount is never cut: the column takes the widest one the list holds.
    for (CashBookView *list : {receipts_, expenditures_})
        connect(list->rows(), &QAbstractItemModel::modelReset, list,
                [list] { list->fitColumnToNumbers(kAmountColumn, list->rows()->extremeTexts(kAmountColumn)); });

    suiPopupMenu1 = new QMenu(this);
    suiPopupMenu1->setObjectName(QStringLiteral("suiPopupMenu1"));
    for (QAction *item : menuItems) {
        if (item)
            suiPopupMenu1->addAction(item);
        else
            suiPopupMenu1->addSeparator();
    }
    for (CashBookView *list : {receipts_, expenditures_})
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            emit menuOpening(list);
            suiPopupMenu1->popup(list->viewport()->mapToGlobal(at));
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
        l->addWidget(list, 1);
        return w;
    };
    addWidget(titled(QStringLiteral("Seznam příjmových dokladů"), "LMDPanelFill1", receipts_));
    addWidget(titled(QStringLiteral("Seznam výdajových dokladů"), "LMDPanelFill2", expenditures_));
    setObjectName(QStringLiteral("Splitter2"));
    setHandleWidth(3);
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    setSizes({300, 300});
}

}  // namespace shell
