// Read-only model of one list of the cash book. It keeps the rows exactly as
// the server sent them (one db::ResultSet, one text arena) and shows them
// through an index vector, so that sorting is a permutation and filtering a
// shorter vector: a million lines cost no object per cell.
#pragma once

#include "db/db.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <functional>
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
    void clear();
    const db::ResultSet &rows() const { return rows_; }
    bool isOpen() const { return open_; }

    // Source row (index into rows()) of a shown row.
    std::size_t sourceRow(int row) const { return order_[static_cast<std::size_t>(row)]; }
    // Text of a field of a shown row; empty for NULL or a missing field.
    QString fieldText(int row, const QString &field) const;
    qint64 fieldInt(int row, const QString &field) const;

    // Client-side sort by a shown column, ascending; stays in force for new
    // rows until clearSort(). Stable, so equal values keep the statement's order.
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
    // over the shown rows: a number with two decimals is the longer the
    // farther it lies from zero, so the longest text is one of them.
    // Empty when no row has a number there.
    QStringList extremeTexts(int column) const;

private:
    void rebuildOrder();
    void bindColumns();

    std::vector<ListColumn> columns_;
    std::vector<std::optional<std::size_t>> sourceColumn_;  // per shown column
    std::optional<std::size_t> cidokColumn_, dicColumn_;
    QColor oddBand_;
    db::ResultSet rows_;
    bool open_ = false;
    std::vector<std::uint32_t> order_;
    std::optional<int> sortColumn_;
    std::optional<QString> dicFilter_;
};

}  // namespace registry
