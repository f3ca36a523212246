// A grid of rows of one height under a header of columns, as the lists of
// the cash book need it. Unlike QTableView it keeps nothing per row (its
// vertical header holds an item for every row: tens of megabytes and a
// pass over them for a list of millions of lines); a row's place is its
// number times the row height. Scrolling goes a row at a time.
#pragma once

#include <QAbstractItemView>
#include <QColor>

class QHeaderView;

namespace shell {

class LinesView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit LinesView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    QHeaderView *horizontalHeader() const { return header_; }
    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int pixels);
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // The grid line right of and under every cell, in pixels.
    static constexpr int kGridLine = 1;
    void setGridColor(const QColor &color) { gridColor_ = color; }
    // The first row in view.
    int topRow() const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    // Rows wholly in view at the present height (at least one).
    int rowsInView() const;

private:
    int rowAtY(int y) const;  // -1 outside the rows

    QHeaderView *header_;
    int rowHeight_ = 16;
    bool laying_ = false;
    QColor gridColor_ = QColor(208, 216, 208);
};

}  // namespace shell
