// Read-only model of one list of the cash book. It keeps the rows exactly as
// the server sent them (one db::ResultSet, one text arena) and shows them
// through an index vector, so that sorting is a permutation and filtering a
// shorter vector: a million lines cost no object per cell.
//
// A side list holds no rows of its own: it reads the count and then a page
// at a time as rows are shown or asked for, in the order of its index, so
// that it opens as fast on a book of millions of lines as on a small one.
#pragma once

#include "db/db.h"
#include "liststatements.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace registry {

struct ListColumn {
    QString field;  // column of the statement
    QString title;
    int width = 0;          // px; 0 leaves the view's default
    bool dateOnly = false;  // a time stamp shown as its date
};

class CashBookModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // oddBand: background of the rows of a voucher with an odd cidok.
    CashBookModel(std::vector<ListColumn> columns, QColor oddBand, QObject *parent = nullptr);

    // Replaces the rows; the sort and the filter in force are applied again.
    void setRows(db::ResultSet rows);
    // Shows the lines of a side list a page at a time: only their count is
    // read now. A failure leaves the rows as they were and throws db::Error.
    void setPages(db::Connection &connection, SideListPages pages);
    void clear();
    // The rows held whole; empty while the list is read in pages.
    const db::ResultSet &rows() const { return rows_; }
    bool isOpen() const { return open_; }
    bool isPaged() const { return paging_.has_value(); }

    // Rows a page holds while the list is read in pages.
    static constexpr int kPageSize = 200;
    // Reads the pages of the rows first..last that are not here yet (a list
    // held whole has them all). A failure comes as fetchFailed.
    void fetchRows(int first, int last) const;

    // Source row (index into rows()) of a shown row; the row itself while
    // the list is read in pages.
    std::size_t sourceRow(int row) const
    {
        return paging_ ? static_cast<std::size_t>(row) : order_[static_cast<std::size_t>(row)];
    }
    // Row of the line with this id; nothing when the list does not show it.
    std::optional<int> rowOfLine(qint64 id) const;
    // Text of a field of a shown row; empty for NULL or a missing field.
    QString fieldText(int row, const QString &field) const;
    qint64 fieldInt(int row, const QString &field) const;

    // Client-side sort by a shown column, ascending; stays in force for new
    // rows until clearSort(). Stable, so equal values keep the statement's order.
    // A list read in pages is read whole for it (and for the filter and the
    // search below).
    void sortByColumn(int column);
    void clearSort();
    bool isSorted() const { return sortColumn_.has_value(); }
    std::optional<int> sortColumn() const { return sortColumn_; }

    // Keeps only the rows whose dic equals the text exactly.
    void setDicFilter(const QString &dic);
    void clearDicFilter();
    bool isFiltered() const { return dicFilter_.has_value(); }

    // First shown row whose text in the column begins with the prefix,
    // ignoring case; nothing when there is none.
    std::optional<int> findPrefix(int column, const QString &prefix) const;

    const std::vector<ListColumn> &columns() const { return columns_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a cell shows (dates as dd.mm.yyyy, amounts with two decimals).
    QString displayText(std::size_t sourceRow, int column) const;
    // The texts of the smallest and the largest value of a numeric column
    // over the shown rows (of a list read in pages: the rows read so far):
    // a number with two decimals is the longer the farther it lies from
    // zero, so the longest text is one of them. Empty when no row has a
    // number there.
    QStringList extremeTexts(int column) const;

signals:
    // Rows first..last have been read from the server.
    void rowsFetched(int first, int last);
    // A page could not be read; its rows stay empty.
    void fetchFailed(const QString &message);

private:
    struct Paging {
        db::Connection *connection = nullptr;
        SideListPages pages;
        int count = 0;
        // With the book summary: the months of the list and the row each begins at.
        std::vector<int> months;
        std::vector<std::int64_t> monthRows;
        std::map<int, db::ResultSet> loaded;  // by page number
        std::vector<int> wanted;              // asked for while drawing, read after
        bool fetchQueued = false;
    };
    // A row's cells: its result set and the row there; none while its page is not read.
    struct Located {
        const db::ResultSet *rows;
        std::size_t row;
    };
    std::optional<Located> locate(int row) const;
    bool loadPage(int page) const;
    Statement pageStatement(int page) const;
    void fetchWanted();
    // A list read in pages becomes one held whole (for a sort, a filter, a search).
    bool readWhole();
    QString cellText(const db::ResultSet &rows, std::size_t row, int column) const;
    void rebuildOrder();
    void bindColumns(const db::ResultSet &rows);

    std::vector<ListColumn> columns_;
    std::vector<std::optional<std::size_t>> sourceColumn_;  // per shown column
    std::optional<std::size_t> cidokColumn_, dicColumn_;
    QColor oddBand_;
    db::ResultSet rows_;
    bool open_ = false;
    std::vector<std::uint32_t> order_;
    std::optional<int> sortColumn_;
    std::optional<QString> dicFilter_;
    mutable std::optional<Paging> paging_;
    std::uint64_t generation_ = 0;  // counts the resets, so that a page read meanwhile is dropped
};

}  // namespace registry
