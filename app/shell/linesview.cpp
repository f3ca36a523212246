#include "linesview.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace shell {

LinesView::LinesView(QWidget *parent) : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this))
{
    header_->setSectionsClickable(false);
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
}

void LinesView::setModel(QAbstractItemModel *model)
{
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    header_->setModel(model);
    if (!model)
        return;
    const auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(model, &QAbstractItemModel::modelReset, this, relayout);
    connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
    connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
    updateGeometries();
}

void LinesView::setRowHeight(int pixels)
{
    rowHeight_ = std::max(1, pixels);
    updateGeometries();
    viewport()->update();
}

void LinesView::setColumnWidth(int column, int width)
{
    header_->resizeSection(column, width);
}

int LinesView::columnWidth(int column) const
{
    return header_->sectionSize(column);
}

int LinesView::topRow() const
{
    return verticalScrollBar()->value();
}

int LinesView::rowsInView() const
{
    return std::max(1, viewport()->height() / rowHeight_);
}

int LinesView::rowAtY(int y) const
{
    if (y < 0 || !model())
        return -1;
    const int row = topRow() + y / rowHeight_;
    return row < model()->rowCount(rootIndex()) ? row : -1;
}

QRect LinesView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model())
        return {};
    const int x = header_->sectionViewportPosition(index.column());
    const int y = (index.row() - topRow()) * rowHeight_;
    // The cell's own rectangle leaves the grid line at its right and bottom.
    return QRect(x, y, header_->sectionSize(index.column()) - kGridLine, rowHeight_ - kGridLine);
}

void LinesView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int row = index.row(), inView = rowsInView();
    int top = topRow();
    switch (hint) {
    case PositionAtTop: top = row; break;
    case PositionAtBottom: top = row - inView + 1; break;
    case PositionAtCenter: top = row - inView / 2; break;
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + inView)
            top = row - inView + 1;
        break;
    }
    verticalScrollBar()->setValue(top);
    // The column as far as it fits.
    const int left = header_->sectionPosition(index.column()), width = header_->sectionSize(index.column());
    QScrollBar *h = horizontalScrollBar();
    if (left < h->value())
        h->setValue(left);
    else if (left + width > h->value() + viewport()->width())
        h->setValue(std::min(left, left + width - viewport()->width()));
}

QModelIndex LinesView::indexAt(const QPoint &point) const
{
    const int row = rowAtY(point.y());
    const int column = header_->logicalIndexAt(point.x());
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

QModelIndex LinesView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (!model())
        return {};
    const int rows = model()->rowCount(rootIndex()), columns = model()->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row(), column = current.column();
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp: --row; break;
    case MoveDown: ++row; break;
    case MovePageUp: row -= rowsInView(); break;
    case MovePageDown: row += rowsInView(); break;
    case MoveLeft:
    case MovePrevious: --column; break;
    case MoveRight:
    case MoveNext: ++column; break;
    case MoveHome:
        column = 0;
        if (control)
            row = 0;
        break;
    case MoveEnd:
        column = columns - 1;
        if (control)
            row = rows - 1;
        break;
    }
    return model()->index(std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns - 1), rootIndex());
}

int LinesView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int LinesView::verticalOffset() const
{
    return topRow() * rowHeight_;
}

bool LinesView::isIndexHidden(const QModelIndex &index) const
{
    return header_->isSectionHidden(index.column());
}

void LinesView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model() || !selectionModel())
        return;
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return;
    const QRect r = rect.normalized();
    int top = rowAtY(std::max(0, r.top())), bottom = rowAtY(r.bottom());
    if (top < 0)
        return;
    if (bottom < 0)
        bottom = rows - 1;
    int left = header_->logicalIndexAt(std::max(0, r.left())), right = header_->logicalIndexAt(r.right());
    if (left < 0)
        left = 0;
    if (right < 0)
        right = model()->columnCount(rootIndex()) - 1;
    const QItemSelection selection(model()->index(top, std::min(left, right), rootIndex()),
                                   model()->index(bottom, std::max(left, right), rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion LinesView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int first = topRow(), last = first + rowsInView() + 1;
    for (const QItemSelectionRange &range : selection) {
        const int top = std::max(range.top(), first), bottom = std::min(range.bottom(), last);
        if (top > bottom)
            continue;
        for (int column = range.left(); column <= range.right(); ++column) {
            const int x = header_->sectionViewportPosition(column);
            region +=
                QRect(x, (top - first) * rowHeight_, header_->sectionSize(column), (bottom - top + 1) * rowHeight_);
        }
    }
    return region;
}

void LinesView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    const int rows = model()->rowCount(rootIndex());
    const int first = topRow() + std::max(0, event->rect().top()) / rowHeight_;
    const int last = std::min(rows - 1, topRow() + event->rect().bottom() / rowHeight_);
    const int width = viewport()->width();
    int firstVisual = header_->visualIndexAt(event->rect().left()),
        lastVisual = header_->visualIndexAt(event->rect().right());
    if (firstVisual < 0)
        firstVisual = 0;
    if (lastVisual < 0)
        lastVisual = header_->count() - 1;

    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    for (int row = first; row <= last; ++row) {
        for (int visual = firstVisual; visual <= lastVisual; ++visual) {
            const int column = header_->logicalIndex(visual);
            if (column < 0 || header_->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem option = base;
            option.rect = visualRect(index);
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (focused && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    // The grid: a line under each row and right of each column, as far as the rows go.
    if (last >= first) {
        painter.setPen(gridColor_);
        const int bottom = (last - topRow() + 1) * rowHeight_ - 1;
        for (int row = first; row <= last; ++row) {
            const int y = (row - topRow() + 1) * rowHeight_ - 1;
            painter.drawLine(0, y, std::min(width, header_->length() - horizontalOffset()), y);
        }
        for (int visual = firstVisual; visual <= lastVisual; ++visual) {
            const int column = header_->logicalIndex(visual);
            if (column < 0 || header_->isSectionHidden(column))
                continue;
            const int x = header_->sectionViewportPosition(column) + header_->sectionSize(column) - 1;
            painter.drawLine(x, (first - topRow()) * rowHeight_, x, bottom);
        }
    }
}

void LinesView::updateGeometries()
{
    // Setting the margins resizes the viewport, which comes back here.
    if (laying_)
        return;
    laying_ = true;
    const int headerHeight = header_->isHidden() ? 0 : std::max(header_->minimumHeight(), header_->sizeHint().height());
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const int inView = rowsInView();
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, std::max(0, rows - inView));
    v->setPageStep(inView);
    v->setSingleStep(1);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, std::max(0, header_->length() - area.width()));
    h->setPageStep(area.width());
    h->setSingleStep(20);
    header_->setOffset(h->value());
    laying_ = false;
    QAbstractItemView::updateGeometries();
}

void LinesView::scrollContentsBy(int dx, int)
{
    // The offsets come from the scroll bars; the view is drawn anew.
    if (dx)
        header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void LinesView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

}  // namespace shell
