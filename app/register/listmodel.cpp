#include "listmodel.h"

#include "appcommon/sqlvalues.h"

#include <QCollator>
#include <QDate>

#include <algorithm>
#include <numeric>

namespace registry {

namespace {

bool isNumeric(db::ColumnKind kind)
{
    return kind == db::ColumnKind::Integer || kind == db::ColumnKind::Number || kind == db::ColumnKind::Decimal;
}

// "yyyy-mm-dd[ hh:mm:ss]" as "dd.mm.yyyy[ hh:mm:ss]".
QString czechDate(std::string_view v, bool dateOnly)
{
    if (v.size() < 10)
        return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    QString out = QString::fromLatin1(v.data() + 8, 2) + QLatin1Char('.') + QString::fromLatin1(v.data() + 5, 2) +
                  QLatin1Char('.') + QString::fromLatin1(v.data(), 4);
    if (!dateOnly && v.size() >= 19)
        out += QLatin1Char(' ') + QString::fromLatin1(v.data() + 11, 8);
    return out;
}

}  // namespace

CashBookModel::CashBookModel(std::vector<ListColumn> columns, QColor oddBand, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), oddBand_(oddBand)
{
}

void CashBookModel::bindColumns()
{
    sourceColumn_.clear();
    for (const ListColumn &c : columns_)
        sourceColumn_.push_back(rows_.findColumn(c.field.toStdString()));
    cidokColumn_ = rows_.findColumn("cidok");
    dicColumn_ = rows_.findColumn("dic");
}

void CashBookModel::setRows(db::ResultSet rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    open_ = true;
    bindColumns();
    rebuildOrder();
    endResetModel();
}

void CashBookModel::clear()
{
    beginResetModel();
    rows_ = db::ResultSet();
    open_ = false;
    sourceColumn_.clear();
    cidokColumn_.reset();
    dicColumn_.reset();
    order_.clear();
    endResetModel();
}

void CashBookModel::rebuildOrder()
{
    order_.clear();
    order_.reserve(rows_.rowCount());
    for (std::size_t r = 0; r < rows_.rowCount(); ++r) {
        if (dicFilter_) {
            const QString dic = dicColumn_ ? sqlvalues::text(rows_, r, *dicColumn_) : QString();
            if (dic != *dicFilter_)
                continue;
        }
        order_.push_back(static_cast<std::uint32_t>(r));
    }
    if (!sortColumn_ || *sortColumn_ >= static_cast<int>(sourceColumn_.size()) || !sourceColumn_[*sortColumn_])
        return;
    const std::size_t col = *sourceColumn_[*sortColumn_];
    if (isNumeric(rows_.columnKind(col))) {
        std::vector<double> keys(rows_.rowCount());
        for (std::uint32_t r : order_)
            keys[r] = rows_.toDouble(r, col);
        std::stable_sort(order_.begin(), order_.end(), [&](auto a, auto b) { return keys[a] < keys[b]; });
    } else if (rows_.columnKind(col) == db::ColumnKind::Text) {
        // Czech order for texts (ch after h, č after c), case ignored.
        QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(order_.size());
        std::vector<std::uint32_t> slot(rows_.rowCount());
        for (std::uint32_t r : order_) {
            slot[r] = static_cast<std::uint32_t>(keys.size());
            keys.push_back(collator.sortKey(sqlvalues::text(rows_, r, col)));
        }
        std::stable_sort(order_.begin(), order_.end(),
                         [&](auto a, auto b) { return keys[slot[a]].compare(keys[slot[b]]) < 0; });
    } else {
        // Dates and times: their text form sorts in time order.
        std::stable_sort(order_.begin(), order_.end(),
                         [&](auto a, auto b) { return rows_.view(a, col) < rows_.view(b, col); });
    }
}

QString CashBookModel::fieldText(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const auto col = rows_.findColumn(field.toStdString());
    if (!col)
        return {};
    return sqlvalues::text(rows_, sourceRow(row), *col);
}

qint64 CashBookModel::fieldInt(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    const auto col = rows_.findColumn(field.toStdString());
    return col ? rows_.toInt(sourceRow(row), *col) : 0;
}

void CashBookModel::sortByColumn(int column)
{
    beginResetModel();
    sortColumn_ = column;
    rebuildOrder();
    endResetModel();
}

void CashBookModel::clearSort()
{
    beginResetModel();
    sortColumn_.reset();
    rebuildOrder();
    endResetModel();
}

void CashBookModel::setDicFilter(const QString &dic)
{
    beginResetModel();
    dicFilter_ = dic;
    rebuildOrder();
    endResetModel();
}

void CashBookModel::clearDicFilter()
{
    beginResetModel();
    dicFilter_.reset();
    rebuildOrder();
    endResetModel();
}

std::optional<int> CashBookModel::findPrefix(int column, const QString &prefix) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (displayText(order_[static_cast<std::size_t>(row)], column).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    return std::nullopt;
}

int CashBookModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int CashBookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString CashBookModel::displayText(std::size_t sourceRow, int column) const
{
    if (column < 0 || column >= static_cast<int>(sourceColumn_.size()) || !sourceColumn_[column])
        return {};
    const std::size_t col = *sourceColumn_[column];
    if (rows_.isNull(sourceRow, col))
        return {};
    const std::string_view v = rows_.view(sourceRow, col);
    switch (rows_.columnKind(col)) {
    case db::ColumnKind::Number:
    case db::ColumnKind::Decimal: return QString::number(rows_.toDouble(sourceRow, col), 'f', 2);
    case db::ColumnKind::Date: return czechDate(v, true);
    case db::ColumnKind::DateTime: return czechDate(v, columns_[static_cast<std::size_t>(column)].dateOnly);
    default: return sqlvalues::text(rows_, sourceRow, col);
    }
}

QStringList CashBookModel::extremeTexts(int column) const
{
    if (column < 0 || column >= static_cast<int>(sourceColumn_.size()) || !sourceColumn_[column] ||
        !isNumeric(rows_.columnKind(*sourceColumn_[column])))
        return {};
    const std::size_t col = *sourceColumn_[column];
    std::optional<std::size_t> lowest, highest;
    double low = 0, high = 0;
    for (const std::uint32_t src : order_) {
        if (rows_.isNull(src, col))
            continue;
        const double v = rows_.toDouble(src, col);
        if (!lowest || v < low) {
            lowest = src;
            low = v;
        }
        if (!highest || v > high) {
            highest = src;
            high = v;
        }
    }
    if (!lowest)
        return {};
    return {displayText(*lowest, column), displayText(*highest, column)};
}

QVariant CashBookModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::size_t src = order_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return displayText(src, index.column());
    case Qt::BackgroundRole:
        // Lines of consecutive vouchers alternate in bands.
        if (cidokColumn_ && (rows_.toInt(src, *cidokColumn_) % 2 != 0))
            return oddBand_;
        return QColor(Qt::white);
    case Qt::TextAlignmentRole: {
        const auto col = sourceColumn_[static_cast<std::size_t>(index.column())];
        if (col && isNumeric(rows_.columnKind(*col)) &&
            columns_[static_cast<std::size_t>(index.column())].field == QLatin1String("kc"))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default: return {};
    }
}

QVariant CashBookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns_.size()))
        return columns_[static_cast<std::size_t>(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace registry
