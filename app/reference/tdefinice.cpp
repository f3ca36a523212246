/*
 * Lets the user edit the voucher types in a grid, then write them back or export them. Typed text
 * goes from the open cell editor through GridDelegate to the model, is checked when
 * ZQuery1BeforePost posts the row, and leaves with writeBack in suiButton1Click. The row buttons
 * commit the open editor first, and a new row, an export or "Zapsat" goes on only if the row in
 * edit is accepted. FormShow may add a column for one showing, and FormClose restores the layout
 * saved before. Dialogs, file opener and busy display are called through members set in the
 * constructor.
 */
#include "tdefinice.h"

#include "shell/pracuji.h"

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
// A bare name: FormShow and FormClose both resolve it against the current directory, so that must
// not change while the window is open.
const QString kLayoutFile = QStringLiteral("sloupce.ini");

// Pick lists for "typ" and "sazba" (the user may still type, the post
// checks); the editor open, so that a button can post what is typed in it.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TypeGridModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

    // A field with a pick list gets an editable combo box, the others the standard editor. Either
    // way the line edit inside is looked up, so that one length limit serves both; it is null when
    // the standard editor is of another kind.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString field = model_->columns().at(index.column()).field;
        const QStringList items = pickList(field);
        QWidget *editor;
        QLineEdit *line;
        if (items.isEmpty()) {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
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
        // A length of 0 means no limit. With a limit of 3 and a cell that already holds 5
        // characters the editor allows 5; setMaxLength(3) would cut the text on loading.
        if (line && length > 0)
            line->setMaxLength(std::max(length, static_cast<int>(index.data(Qt::EditRole).toString().size())));
        // Remembered for commitOpen. The QPointer turns null by itself when the view destroys the
        // editor, and it is mutable because createEditor is const.
        open = editor;
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The standard version works through the editor's user property, so the combo box is
        // filled by hand; setEditText also shows a value that is not in the list.
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // Typing replaces the cell, as in the other columns.
            combo->setEditText(index.data(Qt::EditRole).toString());
            combo->lineEdit()->selectAll();
        } else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // An unchanged text is not written, so opening a pick list and leaving it again makes
            // no setData call.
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
        // The pointer is cleared before the signals go out, so a further call made while they are
        // handled finds nothing to commit.
        QWidget *editor = open;
        open = nullptr;
        // The view answers by calling setModelData with this editor, so it has to come before
        // closeEditor, after which the editor is given up.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    TypeGridModel *model_;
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

VoucherTypesWindow::VoucherTypesWindow(QWidget *parent) : QDialog(parent), model_(new TypeGridModel(this))
{
    setObjectName(QStringLiteral("Tdefinice"));
    setWindowTitle(QStringLiteral("Definice dokladů"));
    resize(806, 306);
    // ownDialogs_ owns the dialogs; oznam is the plain pointer that the other methods call.
    ownDialogs_ = std::make_unique<shell::WidgetDialogs>(this);
    oznam = ownDialogs_.get();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    suiPanel1 = new QGroupBox(QStringLiteral("Typy pokladních dokladů"), this);
    auto *panel = new QVBoxLayout(suiPanel1);
    panel->setContentsMargins(3, 3, 3, 3);
    suiDBGrid1 = new QTableView(suiPanel1);
    suiDBGrid1->setObjectName(QStringLiteral("suiDBGrid1"));
    suiDBGrid1->setModel(model_);
    // setItemDelegate does not take ownership, so the grid is made the parent and deletes the
    // delegate.
    auto *delegate = new GridDelegate(model_, suiDBGrid1);
    suiDBGrid1->setItemDelegate(delegate);
    suiDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    suiDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The design's widths fit the window with every column, "stř." included.
    suiDBGrid1->verticalHeader()->setDefaultSectionSize(20);
    suiDBGrid1->verticalHeader()->hide();
    // The style's own minimum could be wider than the narrowest columns, and setColumnWidth cannot
    // go below the minimum.
    suiDBGrid1->horizontalHeader()->setMinimumSectionSize(12);
    suiDBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    panel->addWidget(suiDBGrid1);

    // The navigator: moves, a new row, delete (asked once, by the window),
    // post and cancel of the row in edit.
    auto *navigator = new QHBoxLayout;
    navFirst = navButton(suiPanel1, "navFirst", QStringLiteral("|◀"), QStringLiteral("první"));
    navPrior = navButton(suiPanel1, "navPrior", QStringLiteral("◀"), QStringLiteral("předchozí"));
    navNext = navButton(suiPanel1, "navNext", QStringLiteral("▶"), QStringLiteral("další"));
    navLast = navButton(suiPanel1, "navLast", QStringLiteral("▶|"), QStringLiteral("poslední"));
    navInsert = navButton(suiPanel1, "navInsert", QStringLiteral("+"), QStringLiteral("nový"));
    navDelete = navButton(suiPanel1, "navDelete", QStringLiteral("−"), QStringLiteral("smazat"));
    navPost = navButton(suiPanel1, "navPost", QStringLiteral("✓"), QStringLiteral("uložit"));
    navCancel = navButton(suiPanel1, "navCancel", QStringLiteral("✗"), QStringLiteral("zrušit změny"));
    for (QToolButton *b : {navFirst, navPrior, navNext, navLast, navInsert, navDelete, navPost, navCancel})
        navigator->addWidget(b);
    navigator->addStretch();
    panel->addLayout(navigator);
    layout->addWidget(suiPanel1);

    auto *bar = new QHBoxLayout;
    suiButton2 = new QPushButton(QStringLiteral("Opsat"), this);
    suiButton1 = new QPushButton(QStringLiteral("Zapsat"), this);
    suiButton3 = new QPushButton(QStringLiteral("Storno"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton3->setObjectName(QStringLiteral("suiButton3"));
    // Push buttons in a dialog are auto-default, so Enter pressed in the grid could click one of
    // them.
    for (QPushButton *b : {suiButton2, suiButton1, suiButton3})
        b->setAutoDefault(false);
    bar->addWidget(suiButton2);
    bar->addStretch();
    bar->addWidget(suiButton1);
    bar->addWidget(suiButton3);
    layout->addLayout(bar);

    // Wraps a step so that the text in an open editor reaches the model first. A click on a tool
    // button does not take the focus from the editor, so the editor would not close by itself and
    // the step would work without the typed text.
    const auto commitFirst = [delegate](auto step) {
        return [delegate, step] {
            delegate->commitOpen();
            step();
        };
    };
    connect(navFirst, &QToolButton::clicked, this, commitFirst([this] { moveTo(0); }));
    connect(navPrior, &QToolButton::clicked, this,
            commitFirst([this] { moveTo(suiDBGrid1->currentIndex().row() - 1); }));
    connect(navNext, &QToolButton::clicked, this,
            commitFirst([this] { moveTo(suiDBGrid1->currentIndex().row() + 1); }));
    connect(navLast, &QToolButton::clicked, this, commitFirst([this] { moveTo(model_->rowCount() - 1); }));
    connect(navInsert, &QToolButton::clicked, this, commitFirst([this] { ZQuery1AfterInsert(); }));
    connect(navDelete, &QToolButton::clicked, this, commitFirst([this] { deleteRow(); }));
    connect(navPost, &QToolButton::clicked, this, commitFirst([this] { ZQuery1BeforePost(); }));
    // Committing first closes the editor; the text it passes to the model is then given up
    // together with the rest of the row's changes.
    connect(navCancel, &QToolButton::clicked, this, [this, delegate] {
        delegate->commitOpen();
        model_->cancel();
    });
    connect(suiButton1, &QPushButton::clicked, this, commitFirst([this] { suiButton1Click(); }));
    connect(suiButton2, &QPushButton::clicked, this, commitFirst([this] { suiButton2Click(); }));
    // No commit is needed here: reject ends in done, which cancels the row in edit.
    connect(suiButton3, &QPushButton::clicked, this, &QDialog::reject);
    // setModel gives the grid a new selection model, so this connection has to come after it.
    connect(suiDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                currentRowChanged(current.row(), previous.row());
            });

    // This and the next three members are the steps of an export that reach outside the window;
    // exportTable calls them without knowing the dialogs behind them. An empty result means the
    // user cancelled.
    chooseExport = [this]() -> std::optional<ExportChoice> {
        ExportDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.choice();
    };
    saveFileName = [this](const QString &suggested) {
        // The file filter follows the suggested name: "typy_dokladu.csv" gives "*.csv".
        const QString suffix = QFileInfo(suggested).suffix();
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export tabulky"), suggested,
                                            QStringLiteral("*.%1").arg(suffix));
    };
    openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    makeBusy = shell::busyWindow(this);
}

VoucherTypesWindow::~VoucherTypesWindow() = default;

void VoucherTypesWindow::setCopy(WorkingCopy *copy)
{
    model_->setCopy(copy);
}

QString VoucherTypesWindow::viewFolder() const
{
    // Empty until the first export to be viewed has created the folder.
    return viewDir_ ? viewDir_->path() : QString();
}

void VoucherTypesWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void VoucherTypesWindow::FormShow()
{
    if (model_->copy() && model_->copy()->allCentres()) {
        // The layout is saved before the extra column is added, so that FormClose reads back the
        // columns without it.
        saveColumnLayout(QDir::current().filePath(kLayoutFile), model_->columns());
        QList<GridColumn> columns = model_->columns();
        // Still there when the layout could not be read back last time.
        if (!columns.contains(centreColumn()))
            columns << centreColumn();
        model_->setColumns(columns);
        // Tells FormClose that there is a layout to restore; without the extra column it leaves
        // the columns alone.
        extraColumn_ = true;
    }
    // Comes after setColumns, since the widths are worked out from the model's current columns.
    fitColumns();
    suiButton2->setEnabled(true);
    // Does nothing when there are no rows.
    moveTo(0);
    suiDBGrid1->setFocus();
}

// The design's widths, each widened to its title ("VS", "EET" and "stř."
// were drawn for a smaller font) and the short columns to their values and
// to what their column holds ("034" in "stř."); "popis" gives back what
// that takes, so that every column stays within the window.
void VoucherTypesWindow::fitColumns()
{
    QHeaderView *header = suiDBGrid1->horizontalHeader();
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, suiDBGrid1) + 6;
    int total = 0;
    int description = -1;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString &field = model_->columns().at(c).field;
        int width = std::max(model_->columns().at(c).width, header->sectionSizeHint(c));
        if (field == QLatin1String("popis")) {
            description = c;
        } else {
            // The call goes through the base class because QTableView declares sizeHintForColumn
            // protected, while it is public in QAbstractItemView.
            width = std::max(width, static_cast<QAbstractItemView *>(suiDBGrid1)->sizeHintForColumn(c));
            const int length = model_->copy() ? model_->copy()->limit(field).length : 0;
            // Only short fields are widened to their full length: a limit of 3 reserves the width
            // of "WWW" plus the padding, while a limit of 20 would take too much room.
            if (length > 0 && length <= 4)
                width = std::max(width, suiDBGrid1->fontMetrics().horizontalAdvance(QString(length, QLatin1Char('W'))) +
                                            padding);
        }
        suiDBGrid1->setColumnWidth(c, width);
        total += width;
    }
    // The scroll bar's width is kept free even when no bar is shown, so that one appearing later
    // does not cover the last column.
    const int room = suiDBGrid1->contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (description >= 0 && total > room) {
        const int width = header->sectionSize(description);
        // Example: a total of 830 in a room of 780 is 50 too much, so a description 200 wide
        // shrinks to 150. It never gets narrower than its title, even if the columns then do not
        // fit.
        suiDBGrid1->setColumnWidth(description, std::max(header->sectionSizeHint(description), width - (total - room)));
    }
}

// accept and reject both end here, and so do Esc and the window's close button by way of reject,
// which makes this the one place for clearing up. Unless the result is Accepted, the row in edit
// is dropped before the columns change.
void VoucherTypesWindow::done(int result)
{
    if (result != QDialog::Accepted)
        model_->cancel();
    FormClose();
    QDialog::done(result);
}

void VoucherTypesWindow::FormClose()
{
    if (!extraColumn_)
        return;
    // Reset even if the layout cannot be read; the next FormShow sets it again where needed.
    extraColumn_ = false;
    // Unreadable: the extra column stays, as nothing is told.
    if (const auto columns = loadColumnLayout(QDir::current().filePath(kLayoutFile)))
        model_->setColumns(*columns);
}

void VoucherTypesWindow::moveTo(int row)
{
    // Rows out of range are ignored, so "předchozí" on the first row and "další" on the last stay
    // put. Without a current cell the row is -1, and "další" then goes to row 0.
    if (row < 0 || row >= model_->rowCount())
        return;
    // Keeps the column the user is in; -1, when there is no current cell, becomes 0.
    const int column = std::max(0, suiDBGrid1->currentIndex().column());
    suiDBGrid1->setCurrentIndex(model_->index(row, column));
}

void VoucherTypesWindow::currentRowChanged(int row, int previous)
{
    // Leaving a row matters only if it is the row in edit. A move within the row, a first
    // selection with no previous row and the way back after a refusal are let through.
    if (reverting_ || previous < 0 || previous != model_->editRow() || row == previous)
        return;
    if (ZQuery1BeforePost())
        return;
    // Refused: back to the row in edit, once the view has done its move.
    reverting_ = true;
    // The move back waits for the event loop, because this handler runs while the view is still
    // changing its current row. Until then reverting_ keeps that move from posting the row again.
    // With this as context the call is dropped if the window is gone by then.
    QTimer::singleShot(0, this, [this] {
        moveTo(model_->editRow());
        reverting_ = false;
    });
}

// Posts the row in edit and tells the caller whether to go on. A refusal comes back from post as a
// text and is shown as a warning; an exception is shown as an error. Both give false, and the user
// has already been told.
bool VoucherTypesWindow::ZQuery1BeforePost()
{
    try {
        if (const auto refused = model_->post()) {
            oznam->show(kCaption, shell::DialogIcon::Warning, *refused);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        showError(e);
        return false;
    }
}

bool VoucherTypesWindow::ZQuery1BeforeDelete()
{
    return oznam->ask(kCaption, QStringLiteral("Opravdu smazat vybranou předkontaci?"),
                      {QStringLiteral("smazat"), QStringLiteral("storno")});
}

void VoucherTypesWindow::ZQuery1AfterInsert()
{
    // The row in edit has to be accepted before another one is started; if it is refused, the user
    // stays on it and nothing is inserted.
    if (!model_->copy() || !ZQuery1BeforePost())
        return;
    try {
        // insert returns the position of the new row, which becomes the current one.
        moveTo(model_->insert());
    } catch (const std::exception &e) {
        showError(e);
    }
}

void VoucherTypesWindow::deleteRow()
{
    const int row = suiDBGrid1->currentIndex().row();
    // Checked from left to right, so the question is asked only when there is a copy and a row to
    // delete. The row is not posted first, so a refusal cannot stand in the way of deleting it.
    if (!model_->copy() || row < 0 || !ZQuery1BeforeDelete())
        return;
    try {
        model_->remove(row);
    } catch (const std::exception &e) {
        showError(e);
    }
}

void VoucherTypesWindow::suiButton1Click()
{
    // A refused row keeps the window open with what the user typed, and so
    // does a write-back that failed: the user tries again or cancels.
    if (!ZQuery1BeforePost())
        return;
    if (model_->copy()) {
        try {
            model_->copy()->writeBack();
        } catch (const std::exception &e) {
            showError(e);
            return;
        }
    }
    // Reached only when the row was accepted and writeBack did not throw, or when there is no copy
    // and nothing to write.
    accept();
}

void VoucherTypesWindow::suiButton2Click()
{
    // The button stays off until the export has returned, so a second one cannot be started from
    // it in the meantime.
    suiButton2->setEnabled(false);
    // The post comes before the sort, so that the exported rows include the one just edited; a
    // refused row stops the export.
    if (model_->copy() && ZQuery1BeforePost()) {
        model_->copy()->sortForExport();
        // The sort changes the copy's rows underneath the model, so the grid has to be loaded
        // again to match them.
        model_->reload();
        // The columns are those the grid has now, so the extra column is exported as well while it
        // is shown.
        exportTable(typeExportTable(model_->copy()->rows(), model_->columns(), QDate::currentDate()));
    }
    suiButton2->setEnabled(true);
}

void VoucherTypesWindow::exportTable(const ExportTable &table)
{
    const std::optional<ExportChoice> choice = chooseExport();
    if (!choice)
        return;
    // Settled before a name or path is made: the clipboard has no suffix, and writeExport throws
    // for it.
    if (choice->format == ExportFormat::Clipboard) {
        shell::BusyScope busy(makeBusy, QStringLiteral("Zpracovávám..."));
        auto *mime = new QMimeData;
        mime->setText(QString::fromUtf8(tabExport(table).mid(3)));  // without the byte order mark
        // Both forms go on the clipboard together, so the program pasted into can take the HTML
        // table or the tab-separated text.
        mime->setHtml(QString::fromUtf8(htmlExport(table)));
        // The clipboard takes ownership of mime, so it must not be deleted here.
        QApplication::clipboard()->setMimeData(mime);
        return;
    }
    const QString name = QStringLiteral("typy_dokladu.") + fileSuffix(choice->format);
    QString path;
    if (choice->action == ExportAction::Save) {
        path = saveFileName(name);
        // An empty path means the file dialog was cancelled.
        if (path.isEmpty())
            return;
    } else {
        // The folder is made at the first view and kept for later ones, so viewing the same format
        // again writes over the earlier file. QTemporaryDir removes the folder and its contents
        // when the window is destroyed.
        if (!viewDir_ || !viewDir_->isValid())
            viewDir_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pokladna-export-XXXXXX")));
        if (!viewDir_->isValid()) {
            oznam->error(kCaption, viewDir_->errorString());
            return;
        }
        path = viewDir_->filePath(name);
    }
    try {
        // Declared inside the try, so the busy display has ended before the handler shows an
        // error.
        shell::BusyScope busy(makeBusy, QStringLiteral("Zpracovávám..."));
        writeExport(choice->format, table, path);
    } catch (const std::exception &e) {
        showError(e);
        return;
    }
    // Only a view opens the file; after a save the export ends silently.
    if (choice->action == ExportAction::View && !openFile(path))
        oznam->error(kCaption, QStringLiteral("Soubor %1 nelze otevřít.").arg(QDir::toNativeSeparators(path)));
}

void VoucherTypesWindow::showError(const std::exception &e)
{
    // The messages thrown by the export writers come from toStdString, which gives UTF-8, so they
    // are decoded as such to keep accented letters and paths intact.
    oznam->error(kCaption, QString::fromUtf8(e.what()));
}
