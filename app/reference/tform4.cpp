/*
 * Shows tax numbers from a file in a modal list, lets one be taken over and writes the list back
 * afterwards. pickTaxId drives the window: it loads the entries, fills the list, runs the dialog,
 * reads the selection, saves what the list then holds and empties it. The rows live in the tree
 * widget, so sorting and deleting work on it and entries() reads them back. The button, the double
 * click and the menu item for taking over meet in takeOver().
 */
#include "tform4.h"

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
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Seznam DIČ"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(324, 288);

    auto *layout = new QVBoxLayout(this);
    suiListView1 = new QTreeWidget(this);
    suiListView1->setObjectName(QStringLiteral("suiListView1"));
    suiListView1->setRootIsDecorated(false);
    suiListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    suiListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    suiListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(suiListView1);

    auto *bar = new QHBoxLayout;
    suiButton2 = new QPushButton(QStringLiteral("převzít"), this);
    suiButton1 = new QPushButton(QStringLiteral("storno"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    bar->addStretch();
    bar->addWidget(suiButton2);
    bar->addWidget(suiButton1);
    layout->addLayout(bar);

    suiPopupMenu1 = new QMenu(this);
    pevzt1 = suiPopupMenu1->addAction(QStringLiteral("převzít"));
    suiPopupMenu1->addSeparator();
    podleslo1 = suiPopupMenu1->addAction(QStringLiteral("podle čísla"));
    podlepopisu1 = suiPopupMenu1->addAction(QStringLiteral("podle popisu"));
    suiPopupMenu1->addSeparator();
    smazat1 = suiPopupMenu1->addAction(QStringLiteral("smazat"));
    // The group is exclusive by default, so checking one of the two modes unchecks the other; the
    // handlers therefore check just their own action.
    auto *sortModes = new QActionGroup(this);
    for (QAction *a : {podleslo1, podlepopisu1}) {
        a->setCheckable(true);
        sortModes->addAction(a);
    }
    podlepopisu1->setChecked(true);

    connect(suiButton2, &QPushButton::clicked, this, &TaxIdListWindow::suiButton2Click);
    connect(suiButton1, &QPushButton::clicked, this, &TaxIdListWindow::suiButton1Click);
    connect(suiListView1, &QTreeWidget::itemDoubleClicked, this, &TaxIdListWindow::suiListView1DblClick);
    // The menu actions are bound to triggered, which setChecked() does not emit, so checking a
    // mode from code sorts nothing.
    connect(pevzt1, &QAction::triggered, this, &TaxIdListWindow::pevzt1Click);
    connect(podleslo1, &QAction::triggered, this, &TaxIdListWindow::podleslo1Click);
    connect(podlepopisu1, &QAction::triggered, this, &TaxIdListWindow::podlepopisu1Click);
    connect(smazat1, &QAction::triggered, this, &TaxIdListWindow::smazat1Click);
    // For a scrolling view the requested position is in viewport coordinates; mapping it from the
    // list itself would not allow for the header.
    connect(suiListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { suiPopupMenu1->popup(suiListView1->viewport()->mapToGlobal(at)); });
}

// Each opening at the top left, where the numbers are: the window is reused,
// and the list kept the place it was scrolled to last time.
void TaxIdListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    suiListView1->scrollToTop();
    suiListView1->horizontalScrollBar()->setValue(0);
}

// Reads the rows in the order shown, so deletions and the last sort are reflected in the result; a
// cleared list gives an empty vector.
std::vector<TaxIdEntry> TaxIdListWindow::entries() const
{
    std::vector<TaxIdEntry> out;
    for (int i = 0; i < suiListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = suiListView1->topLevelItem(i);
        out.push_back({item->text(0), item->text(1)});
    }
    return out;
}

void TaxIdListWindow::setEntries(const std::vector<TaxIdEntry> &entries)
{
    clearList();
    // clearList() has left no columns, so the count comes back first: section 1 must exist before
    // it can be given a width.
    suiListView1->setColumnCount(2);
    suiListView1->setHeaderLabels({QStringLiteral("dič"), QStringLiteral("popis")});
    suiListView1->header()->resizeSection(1, 240);
    std::vector<TaxIdEntry> shown = entries;
    // While the number sort is on, the caller's order is overridden here; otherwise the rows stay
    // as they came.
    if (numberSort_)
        sortByNumber(shown);
    for (const TaxIdEntry &e : shown)
        new QTreeWidgetItem(suiListView1, {e.number, e.description});
    // The layout's 70 pixels were meant for Tahoma 8; a wider font must not
    // cut off the number the cashier picks by.
    suiListView1->resizeColumnToContents(0);
    if (suiListView1->header()->sectionSize(0) < 70)
        suiListView1->header()->resizeSection(0, 70);
}

void TaxIdListWindow::clearList()
{
    suiListView1->clear();
    suiListView1->setColumnCount(0);
}

std::optional<TaxIdEntry> TaxIdListWindow::selected() const
{
    const QList<QTreeWidgetItem *> items = suiListView1->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    return TaxIdEntry{items.first()->text(0), items.first()->text(1)};
}

void TaxIdListWindow::selectDescriptionMode()
{
    numberSort_ = false;
    podlepopisu1->setChecked(true);
}

void TaxIdListWindow::takeOver()
{
    // With nothing selected the dialog stays open, so taking over needs a selected row.
    if (selected())
        accept();
}

void TaxIdListWindow::suiButton2Click()
{
    takeOver();
}

void TaxIdListWindow::suiButton1Click()
{
    reject();
}

void TaxIdListWindow::suiListView1DblClick()
{
    takeOver();
}

void TaxIdListWindow::pevzt1Click()
{
    takeOver();
}

void TaxIdListWindow::podleslo1Click()
{
    numberSort_ = true;
    podleslo1->setChecked(true);
    // The rows are copied out first because setEntries() clears the tree they are read from.
    std::vector<TaxIdEntry> rows = entries();
    sortByNumber(rows);
    setEntries(rows);
}

void TaxIdListWindow::podlepopisu1Click()
{
    // Cleared before setEntries(), which would otherwise put the rows back into number order.
    numberSort_ = false;
    podlepopisu1->setChecked(true);
    std::vector<TaxIdEntry> rows = entries();
    sortByDescription(rows);
    setEntries(rows);
}

void TaxIdListWindow::smazat1Click()
{
    const QList<QTreeWidgetItem *> items = suiListView1->selectedItems();
    // Deleting a tree item also takes it out of the tree; the file follows when pickTaxId saves
    // entries().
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
        // The selection outlives the closed dialog, but it has to be copied before clearList()
        // deletes the items.
        if (const auto entry = window.selected())
            chosen = std::pair{entry->number, entry->description};
    }
    // Reached after storno as well, so deletions are kept even when nothing is taken over. A
    // failed save is reported and the choice still returned.
    try {
        saveTaxIdFile(file, window.entries());
    } catch (const std::exception &e) {
        dialogs.error(QStringLiteral("Pokladna"), QString::fromUtf8(e.what()));
    }
    window.clearList();
    return chosen;
}

}  // namespace reference
