/*
 * Lets the user edit voucher types in a grid laid over a working copy. Typed text passes from the
 * cell editor through the delegate to the model's one row in edit, and a post then stores it in
 * the copy. The grid and export buttons and "Zapsat" first empty an open editor through the
 * delegate, so their handlers see what was typed last. Leaving the row in edit posts it, and a
 * refused post brings the selection back. "Zapsat" posts, writes the copy back and accepts, while
 * any other way of closing drops the row in edit. A copy must be set before the window is shown
 * for the handlers to have something to work on.
 */
#include "vouchertypeswindow.h"

#include "shell/busywindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace reference;

namespace {

const QString kCaption = QStringLiteral("Pokladna");
// Resolved against the current directory both when prepareForShow saves it and when restoreColumns
// loads it, so that directory must not change in between.
const QString kLayoutFile = QStringLiteral("sloupce.ini");

// Pick lists for "typ" and "sazba" (the user may still type, the post
// checks); the editor open, so that a button can post what is typed in it.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TypeGridModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

    // Fields with a pick list get an editable combo box, the others the default editor. In both
    // cases the line edit inside is found, because the length limit is set on it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString field = model_->columns().at(index.column()).field;
        const QStringList items = pickList(field);
        QWidget *editor;
        QLineEdit *line;
        if (items.isEmpty()) {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            // Null when the default editor is not a line edit; the limit below is then skipped.
            line = qobject_cast<QLineEdit *>(editor);
        } else {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(items);
            editor = combo;
            line = combo->lineEdit();
        }
        // No more than the column holds; a longer text already in the cell
        // (refused at the post) is not cut by the editor.
        const int length = model_->copy() ? model_->copy()->limit(field).length : 0;
        // With a limit of 3 and a refused "ABCDE" still in the cell, the maximum is 5, so the text
        // survives the opening. A length of 0, also used when there is no copy, sets no limit.
        if (line && length > 0)
            line->setMaxLength(std::max(length, static_cast<int>(index.data(Qt::EditRole).toString().size())));
        // Kept for commitOpen. The view destroys editors by itself, and the QPointer then turns
        // null.
        open = editor;
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // Typing replaces the cell, as in the other columns.
            combo->setEditText(index.data(Qt::EditRole).toString());
            combo->lineEdit()->selectAll();
        } else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // A combo text equal to the cell's is not written, so opening a pick list and leaving it
    // unchanged does not touch the model.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (combo->currentText() != index.data(Qt::EditRole).toString())
                model->setData(index, combo->currentText(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }
    // What is typed in an open editor goes to the row in edit.
    void commitOpen()
    {
        if (!open)
            return;
        // The member is cleared before the signals go out, so a second call made while the view
        // handles them finds nothing to commit. The commit must come before the close, which gives
        // the editor up.
        QWidget *editor = open;
        open = nullptr;
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    TypeGridModel *model_;
    // Mutable because createEditor is const in Qt's interface and still has to record the editor.
    mutable QPointer<QWidget> open;
};

QToolButton *navButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// Builds the widgets, then the connections, then the default functions for the dialogs, the viewer
// and the busy window, which a caller may replace afterwards.
VoucherTypesWindow::VoucherTypesWindow(QWidget *parent) : QDialog(parent), model_(new TypeGridModel(this))
{
    setObjectName(QStringLiteral("VoucherTypesWindow"));
    setWindowTitle(QStringLiteral("Definice dokladů"));
    resize(806, 306);
    // The default message boxes. setDialogs only redirects dialogs_, and these stay owned by the
    // window.
    ownDialogs_ = std::make_unique<shell::WidgetDialogs>(this);
    dialogs_ = ownDialogs_.get();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    typesGroup = new QGroupBox(QStringLiteral("Typy pokladních dokladů"), this);
    auto *panel = new QVBoxLayout(typesGroup);
    panel->setContentsMargins(3, 3, 3, 3);
    typesGrid = new QTableView(typesGroup);
    typesGrid->setObjectName(QStringLiteral("typesGrid"));
    typesGrid->setModel(model_);
    // Owned by the grid, which does not delete a delegate by itself. The button handlers below
    // capture this pointer and rely on it living as long as the grid.
    auto *delegate = new GridDelegate(model_, typesGrid);
    typesGrid->setItemDelegate(delegate);
    typesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    typesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The design's widths fit the window with every column, "stř." included.
    typesGrid->verticalHeader()->setDefaultSectionSize(20);
    typesGrid->verticalHeader()->hide();
    typesGrid->horizontalHeader()->setMinimumSectionSize(12);
    typesGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    panel->addWidget(typesGrid);

    // The navigator: moves, a new row, delete (asked once, by the window),
    // post and cancel of the row in edit.
    auto *navigator = new QHBoxLayout;
    navFirst = navButton(typesGroup, "navFirst", QStringLiteral("|◀"), QStringLiteral("první"));
    navPrior = navButton(typesGroup, "navPrior", QStringLiteral("◀"), QStringLiteral("předchozí"));
    navNext = navButton(typesGroup, "navNext", QStringLiteral("▶"), QStringLiteral("další"));
    navLast = navButton(typesGroup, "navLast", QStringLiteral("▶|"), QStringLiteral("poslední"));
    navInsert = navButton(typesGroup, "navInsert", QStringLiteral("+"), QStringLiteral("nový"));
    navDelete = navButton(typesGroup, "navDelete", QStringLiteral("−"), QStringLiteral("smazat"));
    navPost = navButton(typesGroup, "navPost", QStringLiteral("✓"), QStringLiteral("uložit"));
    navCancel = navButton(typesGroup, "navCancel", QStringLiteral("✗"), QStringLiteral("zrušit změny"));
    for (QToolButton *b : {navFirst, navPrior, navNext, navLast, navInsert, navDelete, navPost, navCancel})
        navigator->addWidget(b);
    navigator->addStretch();
    panel->addLayout(navigator);
    layout->addWidget(typesGroup);

    auto *bar = new QHBoxLayout;
    exportButton = new QPushButton(QStringLiteral("Opsat"), this);
    saveButton = new QPushButton(QStringLiteral("Zapsat"), this);
    cancelButton = new QPushButton(QStringLiteral("Storno"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them; here Enter
    // must stay with the grid.
    for (QPushButton *b : {exportButton, saveButton, cancelButton})
        b->setAutoDefault(false);
    bar->addWidget(exportButton);
    bar->addStretch();
    bar->addWidget(saveButton);
    bar->addWidget(cancelButton);
    layout->addLayout(bar);

    // Wraps a handler so that the text in an open editor reaches the model first. Without it a
    // post would miss the cell still being typed in.
    const auto commitFirst = [delegate](auto step) {
        return [delegate, step] {
            delegate->commitOpen();
            step();
        };
    };
    connect(navFirst, &QToolButton::clicked, this, commitFirst([this] { moveTo(0); }));
    // The current row is read at the click, not at the connection. Without a current cell it is
    // -1: "next" then asks for row 0, and "prior" for -2, which moveTo ignores.
    connect(navPrior, &QToolButton::clicked, this,
            commitFirst([this] { moveTo(typesGrid->currentIndex().row() - 1); }));
    connect(navNext, &QToolButton::clicked, this, commitFirst([this] { moveTo(typesGrid->currentIndex().row() + 1); }));
    connect(navLast, &QToolButton::clicked, this, commitFirst([this] { moveTo(model_->rowCount() - 1); }));
    connect(navInsert, &QToolButton::clicked, this, commitFirst([this] { insertRow(); }));
    connect(navDelete, &QToolButton::clicked, this, commitFirst([this] { deleteRow(); }));
    connect(navPost, &QToolButton::clicked, this, commitFirst([this] { postRow(); }));
    // The open editor is closed the same way here. Its text joins the row in edit, and cancel then
    // drops that row as a whole.
    connect(navCancel, &QToolButton::clicked, this, [this, delegate] {
        delegate->commitOpen();
        model_->cancel();
    });
    connect(saveButton, &QPushButton::clicked, this, commitFirst([this] { save(); }));
    connect(exportButton, &QPushButton::clicked, this, commitFirst([this] { exportTypes(); }));
    // No commit is needed before reject, as done cancels the row in edit for every result but
    // Accepted.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would listen to the old one.
    connect(typesGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                currentRowChanged(current.row(), previous.row());
            });

    chooseExport = [this]() -> std::optional<ExportChoice> {
        ExportDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.choice();
    };
    // The filter is taken from the suggested name: one ending in ".csv" offers "*.csv".
    saveFileName = [this](const QString &suggested) {
        const QString suffix = QFileInfo(suggested).suffix();
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export tabulky"), suggested,
                                            QStringLiteral("*.%1").arg(suffix));
    };
    openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    makeBusy = shell::busyWindow(this);
}

// Destroying viewDir_ also removes its folder with the files written for viewing.
VoucherTypesWindow::~VoucherTypesWindow() = default;

// editTypes passes a copy that lives on its stack and sets null once exec returns. For this reason
// the handlers test copy() before they use it.
void VoucherTypesWindow::setCopy(WorkingCopy *copy)
{
    model_->setCopy(copy);
}

// Empty until the first export for viewing has created the folder.
QString VoucherTypesWindow::viewFolder() const
{
    return viewDir_ ? viewDir_->path() : QString();
}

void VoucherTypesWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    prepareForShow();
}

// For a copy of all centres the layout is saved before the centre column is added, so the file
// holds the columns that restoreColumns has to bring back. The widths are fitted after that, as
// they depend on the final set of columns.
void VoucherTypesWindow::prepareForShow()
{
    if (model_->copy() && model_->copy()->allCentres()) {
        saveColumnLayout(QDir::current().filePath(kLayoutFile), model_->columns());
        QList<GridColumn> columns = model_->columns();
        // Still there when the layout could not be read back last time.
        if (!columns.contains(centreColumn()))
            columns << centreColumn();
        model_->setColumns(columns);
        // Tells restoreColumns that there is a column to take away again.
        extraColumn_ = true;
    }
    fitColumns();
    exportButton->setEnabled(true);
    // Does nothing when the grid has no rows.
    moveTo(0);
    typesGrid->setFocus();
}

// The design's widths, each widened to its title ("VS", "EET" and "stř."
// were drawn for a smaller font) and the short columns to their values and
// to what their column holds ("034" in "stř."); "popis" gives back what
// that takes, so that every column stays within the window.
void VoucherTypesWindow::fitColumns()
{
    QHeaderView *header = typesGrid->horizontalHeader();
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, typesGrid) + 6;
    int total = 0;
    int description = -1;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString &field = model_->columns().at(c).field;
        int width = std::max(model_->columns().at(c).width, header->sectionSizeHint(c));
        if (field == QLatin1String("popis")) {
            description = c;
        } else {
            // QTableView makes sizeHintForColumn protected, while its base class has it public,
            // hence the cast.
            width = std::max(width, static_cast<QAbstractItemView *>(typesGrid)->sizeHintForColumn(c));
            const int length = model_->copy() ? model_->copy()->limit(field).length : 0;
            // A field limited to 3 characters gets at least the width of "WWW" plus the padding.
            // Longer limits are left out, as they would ask for far more width than usual values
            // take.
            if (length > 0 && length <= 4)
                width = std::max(width, typesGrid->fontMetrics().horizontalAdvance(QString(length, QLatin1Char('W'))) +
                                            padding);
        }
        typesGrid->setColumnWidth(c, width);
        total += width;
    }
    // Leaves space for a vertical scroll bar, whether or not one is shown.
    const int room = typesGrid->contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a total of 820 and room for 790, "popis" gives up 30 and goes from 200 to 170. It never
    // gets narrower than its title, so in a very tight window the columns may still exceed the
    // room.
    if (description >= 0 && total > room) {
        const int width = header->sectionSize(description);
        typesGrid->setColumnWidth(description, std::max(header->sectionSizeHint(description), width - (total - room)));
    }
}

// accept, reject and the close button of the title bar all lead here, which makes it the one place
// to tidy up. The columns are restored before the base class hides the window and ends exec.
void VoucherTypesWindow::done(int result)
{
    if (result != QDialog::Accepted)
        model_->cancel();
    restoreColumns();
    QDialog::done(result);
}

// Takes away the column that prepareForShow added. A second call does nothing until another show
// has added it again.
void VoucherTypesWindow::restoreColumns()
{
    if (!extraColumn_)
        return;
    extraColumn_ = false;
    // Unreadable: the extra column stays, as nothing is told.
    if (const auto columns = loadColumnLayout(QDir::current().filePath(kLayoutFile)))
        model_->setColumns(*columns);
}

// Rows out of range are ignored, so callers may pass one before the first or one past the last.
void VoucherTypesWindow::moveTo(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // Keeps the column the user is in; without a current cell the column is -1 and becomes 0.
    const int column = std::max(0, typesGrid->currentIndex().column());
    // Changing the current row triggers currentRowChanged, and that is how the navigation buttons
    // post a row in edit without calling postRow.
    typesGrid->setCurrentIndex(model_->index(row, column));
}

// Posts when the row just left is the one in edit. If row 2 is in edit and the user goes to row 3,
// previous and editRow are both 2 and the post runs. With no row in edit, editRow is -1 and
// matches no row that was left.
void VoucherTypesWindow::currentRowChanged(int row, int previous)
{
    if (reverting_ || previous < 0 || previous != model_->editRow() || row == previous)
        return;
    if (postRow())
        return;
    // Refused: back to the row in edit, once the view has done its move.
    reverting_ = true;
    // reverting_ stays set until the queued move has run, so row changes up to then, the move back
    // included, do not post again and repeat the message.
    QTimer::singleShot(0, this, [this] {
        moveTo(model_->editRow());
        reverting_ = false;
    });
}

// A refusal arrives as text and is shown as a warning, a failure arrives as an exception and is
// shown as an error. Both return false, on which insertRow, save and exportTypes stop.
bool VoucherTypesWindow::postRow()
{
    try {
        if (const auto refused = model_->post()) {
            dialogs_->show(kCaption, shell::DialogIcon::Warning, *refused);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        showError(e);
        return false;
    }
}

bool VoucherTypesWindow::confirmDelete()
{
    return dialogs_->ask(kCaption, QStringLiteral("Opravdu smazat vybranou předkontaci?"),
                         {QStringLiteral("smazat"), QStringLiteral("storno")});
}

// The model holds the changes of a single row, so the row in edit is posted before a new one is
// made. If that is refused, nothing is inserted and the cursor stays.
void VoucherTypesWindow::insertRow()
{
    if (!model_->copy() || !postRow())
        return;
    try {
        moveTo(model_->insert());
    } catch (const std::exception &e) {
        showError(e);
    }
}

void VoucherTypesWindow::deleteRow()
{
    const int row = typesGrid->currentIndex().row();
    // The order of the tests matters: the user is asked only when there is a copy and a current
    // row. The row in edit is not posted first, unlike in insertRow.
    if (!model_->copy() || row < 0 || !confirmDelete())
        return;
    try {
        model_->remove(row);
    } catch (const std::exception &e) {
        showError(e);
    }
}

void VoucherTypesWindow::save()
{
    // A refused row keeps the window open with what the user typed, and so
    // does a write-back that failed: the user tries again or cancels.
    if (!postRow())
        return;
    if (model_->copy()) {
        try {
            model_->copy()->writeBack();
        } catch (const std::exception &e) {
            showError(e);
            return;
        }
    }
    // Reached after the post and, when a copy is set, after its write-back. editTypes rebuilds the
    // type lists only for this result.
    accept();
}

void VoucherTypesWindow::exportTypes()
{
    // Disabled until the export ends, so it cannot be started again meanwhile.
    exportButton->setEnabled(false);
    // The export reads the copy's rows, so the row in edit has to be posted to appear there.
    // Sorting changes the order of those rows, and the reload then brings the grid in line with
    // them. The table takes the grid's current columns, an added centre column included.
    if (model_->copy() && postRow()) {
        model_->copy()->sortForExport();
        model_->reload();
        exportTable(typeExportTable(model_->copy()->rows(), model_->columns(), QDate::currentDate()));
    }
    exportButton->setEnabled(true);
}

// The choice leads to the clipboard, to a file the user names, or to a file in a temporary folder
// that is then opened. A cancelled dialog ends the export without a message.
void VoucherTypesWindow::exportTable(const ExportTable &table)
{
    const std::optional<ExportChoice> choice = chooseExport();
    if (!choice)
        return;
    if (choice->format == ExportFormat::Clipboard) {
        shell::BusyScope busy(makeBusy, QStringLiteral("Zpracovávám..."));
        // Offers the table both as text and as HTML, and the program pasted into takes the form it
        // prefers. The clipboard becomes the owner of the object, so it is not deleted here.
        auto *mime = new QMimeData;
        mime->setText(QString::fromUtf8(tabExport(table).mid(3)));  // without the byte order mark
        mime->setHtml(QString::fromUtf8(htmlExport(table)));
        QApplication::clipboard()->setMimeData(mime);
        return;
    }
    const QString name = QStringLiteral("typy_dokladu.") + fileSuffix(choice->format);
    QString path;
    if (choice->action == ExportAction::Save) {
        path = saveFileName(name);
        if (path.isEmpty())
            return;
    } else {
        // The folder is made at the first view and used again later, so a second view in the same
        // format writes to the same path. If making it failed before, it is tried anew.
        if (!viewDir_ || !viewDir_->isValid())
            viewDir_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pokladna-export-XXXXXX")));
        if (!viewDir_->isValid()) {
            dialogs_->error(kCaption, viewDir_->errorString());
            return;
        }
        path = viewDir_->filePath(name);
    }
    try {
        // The scope ends with the try block, so the busy window is gone before an error is shown
        // or the viewer opens.
        shell::BusyScope busy(makeBusy, QStringLiteral("Zpracovávám..."));
        writeExport(choice->format, table, path);
    } catch (const std::exception &e) {
        showError(e);
        return;
    }
    if (choice->action == ExportAction::View && !openFile(path))
        dialogs_->error(kCaption, QStringLiteral("Soubor %1 nelze otevřít.").arg(QDir::toNativeSeparators(path)));
}

void VoucherTypesWindow::showError(const std::exception &e)
{
    dialogs_->error(kCaption, QString::fromUtf8(e.what()));
}
