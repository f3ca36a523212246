/*
 * Shows the tax IDs in a two-column list that can be sorted, thinned out and picked from. The list
 * widget is the only store of the rows: entries reads them back from it, and setEntries clears and
 * refills it. pickTaxId drives one opening: it loads the file, fills the list, runs the window,
 * reads the selection, saves the rows and clears the list. The button, the double click and the
 * menu item for taking an entry all meet in takeOver.
 */
#include "taxidlistwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace reference;

TaxIdListWindow::TaxIdListWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TaxIdListWindow"));
    setWindowTitle(QStringLiteral("Seznam DIČ"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(324, 288);

    auto *layout = new QVBoxLayout(this);
    taxIdList = new QTreeWidget(this);
    taxIdList->setObjectName(QStringLiteral("taxIdList"));
    taxIdList->setRootIsDecorated(false);
    taxIdList->setSelectionMode(QAbstractItemView::SingleSelection);
    taxIdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy the list would not emit customContextMenuRequested, which opens listMenu
    // below.
    taxIdList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(taxIdList);

    auto *bar = new QHBoxLayout;
    takeButton = new QPushButton(QStringLiteral("převzít"), this);
    cancelButton = new QPushButton(QStringLiteral("storno"), this);
    takeButton->setObjectName(QStringLiteral("takeButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    bar->addStretch();
    bar->addWidget(takeButton);
    bar->addWidget(cancelButton);
    layout->addLayout(bar);

    listMenu = new QMenu(this);
    takeAction = listMenu->addAction(QStringLiteral("převzít"));
    listMenu->addSeparator();
    byNumberAction = listMenu->addAction(QStringLiteral("podle čísla"));
    byDescriptionAction = listMenu->addAction(QStringLiteral("podle popisu"));
    listMenu->addSeparator();
    deleteAction = listMenu->addAction(QStringLiteral("smazat"));
    // The group is exclusive: checking one sort action unchecks the other, so the handlers set
    // only the one they want.
    auto *sortModes = new QActionGroup(this);
    for (QAction *a : {byNumberAction, byDescriptionAction}) {
        a->setCheckable(true);
        sortModes->addAction(a);
    }
    // Must agree with numberSort_, which starts as false.
    byDescriptionAction->setChecked(true);

    connect(takeButton, &QPushButton::clicked, this, &TaxIdListWindow::take);
    connect(cancelButton, &QPushButton::clicked, this, &TaxIdListWindow::cancel);
    connect(taxIdList, &QTreeWidget::itemDoubleClicked, this, &TaxIdListWindow::entryDoubleClicked);
    connect(takeAction, &QAction::triggered, this, &TaxIdListWindow::takeFromMenu);
    connect(byNumberAction, &QAction::triggered, this, &TaxIdListWindow::showByNumber);
    connect(byDescriptionAction, &QAction::triggered, this, &TaxIdListWindow::showByDescription);
    connect(deleteAction, &QAction::triggered, this, &TaxIdListWindow::deleteSelected);
    // A scroll area reports the position in viewport coordinates, so it is the viewport that maps
    // it to the screen; mapping from the list itself would be off by the header.
    connect(taxIdList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { listMenu->popup(taxIdList->viewport()->mapToGlobal(at)); });
}

// Each opening at the top left, where the numbers are: the window is reused,
// and the list kept the place it was scrolled to last time.
void TaxIdListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    taxIdList->scrollToTop();
    taxIdList->horizontalScrollBar()->setValue(0);
}

std::vector<TaxIdEntry> TaxIdListWindow::entries() const
{
    std::vector<TaxIdEntry> out;
    for (int i = 0; i < taxIdList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = taxIdList->topLevelItem(i);
        out.push_back({item->text(0), item->text(1)});
    }
    return out;
}

void TaxIdListWindow::setEntries(const std::vector<TaxIdEntry> &entries)
{
    // clearList also sets the column count to 0, so the columns, their labels and the width have
    // to be set up again each time.
    clearList();
    taxIdList->setColumnCount(2);
    taxIdList->setHeaderLabels({QStringLiteral("dič"), QStringLiteral("popis")});
    taxIdList->header()->resizeSection(1, 240);
    // Only the number order is applied here. Otherwise the rows appear as given, so a caller that
    // wants them by description sorts them first.
    std::vector<TaxIdEntry> shown = entries;
    if (numberSort_)
        sortByNumber(shown);
    // An item built with the tree as its parent appends itself and belongs to the tree, which
    // deletes it in clear.
    for (const TaxIdEntry &e : shown)
        new QTreeWidgetItem(taxIdList, {e.number, e.description});
    // The layout's 70 pixels were meant for Tahoma 8; a wider font must not
    // cut off the number the cashier picks by.
    taxIdList->resizeColumnToContents(0);
    if (taxIdList->header()->sectionSize(0) < 70)
        taxIdList->header()->resizeSection(0, 70);
}

void TaxIdListWindow::clearList()
{
    taxIdList->clear();
    taxIdList->setColumnCount(0);
}

std::optional<TaxIdEntry> TaxIdListWindow::selected() const
{
    // Single selection allows one item at most, so the first is the whole answer.
    const QList<QTreeWidgetItem *> items = taxIdList->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    return TaxIdEntry{items.first()->text(0), items.first()->text(1)};
}

void TaxIdListWindow::selectDescriptionMode()
{
    numberSort_ = false;
    byDescriptionAction->setChecked(true);
}

void TaxIdListWindow::takeOver()
{
    // With nothing selected the window stays open, so an accepted result means that an entry was
    // selected at that moment.
    if (selected())
        accept();
}

void TaxIdListWindow::take()
{
    takeOver();
}

void TaxIdListWindow::cancel()
{
    reject();
}

void TaxIdListWindow::entryDoubleClicked()
{
    takeOver();
}

void TaxIdListWindow::takeFromMenu()
{
    takeOver();
}

void TaxIdListWindow::showByNumber()
{
    numberSort_ = true;
    byNumberAction->setChecked(true);
    // The rows are copied out first because setEntries empties the list they come from; deleted
    // entries are therefore not brought back.
    std::vector<TaxIdEntry> rows = entries();
    sortByNumber(rows);
    setEntries(rows);
}

void TaxIdListWindow::showByDescription()
{
    // Has to be false before setEntries is called, which would otherwise sort the rows by number
    // again.
    numberSort_ = false;
    byDescriptionAction->setChecked(true);
    std::vector<TaxIdEntry> rows = entries();
    sortByDescription(rows);
    setEntries(rows);
}

void TaxIdListWindow::deleteSelected()
{
    const QList<QTreeWidgetItem *> items = taxIdList->selectedItems();
    // Deleting the item also takes it out of the tree. The file changes only when pickTaxId saves
    // what entries returns.
    if (!items.isEmpty())
        delete items.first();
}

namespace reference {

std::optional<std::pair<QString, QString>> pickTaxId(TaxIdListWindow &window, shell::Dialogs &dialogs,
                                                     const QString &file)
{
    const std::vector<TaxIdEntry> entries = loadTaxIdFile(file);
    if (entries.empty())
        return std::nullopt;
    window.setEntries(entries);
    window.selectDescriptionMode();
    std::optional<std::pair<QString, QString>> chosen;
    if (window.exec() == QDialog::Accepted) {
        // The selection has to be read before clearList below removes the items.
        if (const auto entry = window.selected())
            chosen = std::pair{entry->number, entry->description};
    }
    // Reached after "storno" as well, so deletions and a new order are saved even when no entry is
    // taken. An exception is reported here and does not undo the choice.
    try {
        saveTaxIdFile(file, window.entries());
    } catch (const std::exception &e) {
        dialogs.error(QStringLiteral("Pokladna"), QString::fromUtf8(e.what()));
    }
    window.clearList();
    return chosen;
}

}  // namespace reference
