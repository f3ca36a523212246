#include "cashbookview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace shell {

namespace {

const QColor kFixedCell(31, 103, 148);

QString rgb(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

CashBookView::CashBookView(std::vector<registry::ListColumn> columns, const QColor &band, const QString &hint,
                           bool selection, QWidget *parent)
    : LinesView(parent), rows_(new registry::CashBookModel(std::move(columns), band, this)), selection_(selection)
{
    setModel(rows_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(hint);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(!selection);
    // Small grid type: the column widths are fixed and a voucher number has ten digits.
    QFont small = font();
    small.setPixelSize(10);
    small.setStretch(QFont::SemiCondensed);
    setFont(small);
    horizontalHeader()->setFont(small);
    setRowHeight(16);
    setAlternatingRowColors(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setGridColor(QColor(0xd0, 0xd8, 0xd0));
    setStyleSheet(QStringLiteral("QAbstractItemView { selection-background-color: %1; "
                                 "selection-color: %2; } QAbstractItemView::item { padding: 0px 1px; }")
                      .arg(rgb(kFixedCell), selection ? QStringLiteral("yellow") : QStringLiteral("white")));
    const auto &shown = rows_->columns();
    for (std::size_t c = 0; c < shown.size(); ++c)
        if (shown[c].width > 0)
            setColumnWidth(static_cast<int>(c), shown[c].width);
}

int CashBookView::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void CashBookView::setCurrentRow(int row)
{
    if (row < 0 || row >= rows_->rowCount())
        return;
    const QModelIndex index = rows_->index(row, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

void CashBookView::moveToLast()
{
    // For an empty list this passes -1, which setCurrentRow() ignores.
    setCurrentRow(rows_->rowCount() - 1);
}

void CashBookView::moveToLine(qint64 id)
{
    if (const std::optional<int> row = rows_->rowOfLine(id)) {
        // Asks for about a page on either side before moving, so that the surroundings of the line
        // are read along with it. The range is not clamped here: row 3 with 26 page rows asks for
        // -23 to 29.
        rows_->fetchRows(*row - verticalPageRows(), *row + verticalPageRows());
        setCurrentRow(*row);
    }
}

int CashBookView::verticalPageRows() const
{
    return rowsInView() + 1;
}

void CashBookView::open(db::Connection &connection, const registry::Statement &statement)
{
    // The query comes before any change to the model or the members, so an exception from it
    // leaves both the list and what reopen() would run untouched.
    db::ResultSet result = connection.query(statement.sql, statement.params);
    rows_->setRows(std::move(result));
    statement_ = statement;
    // reopen() looks at pages_ first, so pages left from an earlier list would win over this
    // statement.
    pages_.reset();
    // Keep the widths the user sees after a reset of the model.
    fitDescription();
    moveToLast();
}

void CashBookView::open(db::Connection &connection, const registry::SideListPages &pages)
{
    rows_->setPages(connection, pages);
    // Kept for callers of statement(); reopen() uses pages_ for such a list.
    statement_ = pages.whole();
    pages_ = pages;
    fitDescription();
    // The newest lines are in view at once; the rest is read as it is shown.
    const int last = rows_->rowCount() - 1;
    rows_->fetchRows(last - verticalPageRows(), last);
    moveToLast();
}

bool CashBookView::reopen(db::Connection &connection)
{
    // Pages are tested first because a paged open fills both members. A copy is passed since
    // open() assigns to the very member the argument would otherwise refer to.
    if (pages_)
        open(connection, registry::SideListPages(*pages_));
    else if (statement_)
        open(connection, registry::Statement(*statement_));
    else
        return false;
    return true;
}

void CashBookView::clear()
{
    // statement_ and pages_ stay, so reopen() can fill the list again.
    rows_->clear();
}

// Remembers the line by its source row, which must mean the same line before and after the change,
// so the change may reorder rows but not load others. The new position is found by a scan from the
// top: a line that moves from row 7 to row 2 is met at 2 and made current. With no current row,
// only the change is run.
template <class Change>
void CashBookView::keepingCurrentLine(Change change)
{
    const int row = currentRow();
    const std::optional<std::size_t> line = row >= 0 ? std::optional(rows_->sourceRow(row)) : std::nullopt;
    change();
    if (line)
        for (int r = 0; r < rows_->rowCount(); ++r)
            if (rows_->sourceRow(r) == *line) {
                setCurrentRow(r);
                break;
            }
}

void CashBookView::sortKeepingLine(int column)
{
    keepingCurrentLine([&] { rows_->sortByColumn(column); });
}

void CashBookView::clearSortKeepingLine()
{
    keepingCurrentLine([&] { rows_->clearSort(); });
}

void CashBookView::fitDescription()
{
    // The other columns are allowed 400 px: a list 1000 px wide gives 600, and one of 430 px gives
    // the minimum of 40 rather than 30. The width is read at the time of the call, so a later
    // resize needs another call.
    if (selection_)
        setColumnWidth(2, std::max(40, width() - 400));
}

void CashBookView::fitColumnToNumbers(int column, const QStringList &texts)
{
    const auto &shown = rows_->columns();
    if (column < 0 || column >= static_cast<int>(shown.size()))
        return;
    // Digits may differ in width: measure with the widest one of the font.
    const QFontMetrics metrics(font());
    QChar widestDigit = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QLatin1Char(d);
    // The cell as the item delegate sizes it: the style's margins and the
    // style sheet's padding around the text, and the grid line.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    int needed = shown[static_cast<std::size_t>(column)].width;
    for (QString text : texts) {
        for (QChar &c : text)
            if (c.isDigit())
                c = widestDigit;
        option.text = text;
        const QSize cell = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
        needed = std::max(needed, cell.width() + kGridLine);
    }
    setColumnWidth(column, needed);
}

}  // namespace shell
