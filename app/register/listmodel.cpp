#include "listmodel.h"

#include "appcommon/sqlvalues.h"

#include <QCollator>
#include <QDate>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

namespace registry {

namespace {

bool isNumeric(db::ColumnKind kind)
{
    return kind == db::ColumnKind::Integer || kind == db::ColumnKind::Number || kind == db::ColumnKind::Decimal;
}

// "yyyy-mm-dd[ hh:mm:ss]" as "dd.mm.yyyy[ hh:mm:ss]".
QString czechDate(std::string_view v, bool dateOnly)
{
    // Text too short to hold a date is returned as it is.
    if (v.size() < 10)
        return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    QString out = QString::fromLatin1(v.data() + 8, 2) + QLatin1Char('.') + QString::fromLatin1(v.data() + 5, 2) +
                  QLatin1Char('.') + QString::fromLatin1(v.data(), 4);
    // "2024-03-05 14:30:00" has 19 characters and becomes "05.03.2024 14:30:00"; anything after
    // the seconds is dropped.
    if (!dateOnly && v.size() >= 19)
        out += QLatin1Char(' ') + QString::fromLatin1(v.data() + 11, 8);
    return out;
}

}  // namespace

CashBookModel::CashBookModel(std::vector<ListColumn> columns, QColor oddBand, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), oddBand_(oddBand)
{
}

// sourceColumn_ runs parallel to columns_. A field that the result does not have stays without a
// value, and its cells are blank.
void CashBookModel::bindColumns(const db::ResultSet &rows)
{
    sourceColumn_.clear();
    for (const ListColumn &c : columns_)
        sourceColumn_.push_back(rows.findColumn(c.field.toStdString()));
    cidokColumn_ = rows.findColumn("cidok");
    dicColumn_ = rows.findColumn("dic");
}

// The sort and the filter set earlier stay in force and are applied to the new rows. The columns
// must be bound before rebuildOrder, which looks up the sort and dic columns through them.
void CashBookModel::setRows(db::ResultSet rows)
{
    beginResetModel();
    ++generation_;
    paging_.reset();
    rows_ = std::move(rows);
    open_ = true;
    bindColumns(rows_);
    rebuildOrder();
    endResetModel();
}

void CashBookModel::setPages(db::Connection &connection, SideListPages pages)
{
    std::vector<int> months;
    std::vector<std::int64_t> monthRows;
    std::int64_t lines = 0;
    if (pages.source == BookSource::Summary) {
        for (const MonthCount &m : listMonths(connection, pages.pohyb, pages.centre)) {
            months.push_back(m.month);
            monthRows.push_back(lines);
            lines += m.lines;
        }
    } else {
        const Statement count = pages.count();
        db::ResultSet counted = connection.query(count.sql, count.params);
        lines = counted.rowCount() == 1 ? counted.toInt(0, 0) : 0;
    }
    beginResetModel();
    ++generation_;
    rows_ = db::ResultSet();
    order_.clear();
    sourceColumn_.clear();
    cidokColumn_.reset();
    dicColumn_.reset();
    paging_.emplace();
    paging_->connection = &connection;
    paging_->pages = std::move(pages);
    paging_->count = static_cast<int>(std::clamp<std::int64_t>(lines, 0, std::numeric_limits<int>::max()));
    paging_->months = std::move(months);
    paging_->monthRows = std::move(monthRows);
    open_ = true;
    endResetModel();
}

// The sort column and the dic filter are not cleared and apply again to the next whole list.
void CashBookModel::clear()
{
    beginResetModel();
    ++generation_;
    rows_ = db::ResultSet();
    paging_.reset();
    open_ = false;
    sourceColumn_.clear();
    cidokColumn_.reset();
    dicColumn_.reset();
    order_.clear();
    endResetModel();
}

Statement CashBookModel::pageStatement(int page) const
{
    const Paging &p = *paging_;
    const std::int64_t first = static_cast<std::int64_t>(page) * kPageSize;
    if (p.months.empty())
        return p.pages.page(first, kPageSize, p.count);
    // The month a row lies in: the last one that begins at or before it.
    const auto monthOf = [&](std::int64_t row) {
        const auto after = std::upper_bound(p.monthRows.begin(), p.monthRows.end(), row);
        return after == p.monthRows.begin() ? std::size_t{0}
                                            : static_cast<std::size_t>(after - p.monthRows.begin() - 1);
    };
    const std::int64_t last = std::min<std::int64_t>(first + kPageSize, p.count) - 1;
    const std::size_t from = monthOf(first), to = monthOf(last);
    // Forwards from the start of the page's first month, or backwards from
    // the start of the month after its last: whichever skips fewer lines.
    const std::int64_t forward = first - p.monthRows[from];
    const std::int64_t afterLast = to + 1 < p.months.size() ? p.monthRows[to + 1] : p.count;
    const std::int64_t backward = afterLast - 1 - last;
    if (backward < forward)
        return p.pages.pageBeforeMonth(to + 1 < p.months.size() ? p.months[to + 1] : 0, backward, last - first + 1);
    return p.pages.monthPage(p.months[from], forward, kPageSize);
}

bool CashBookModel::loadPage(int page) const
{
    if (paging_->loaded.count(page))
        return true;
    const Statement s = pageStatement(page);
    const std::uint64_t generation = generation_;
    db::ResultSet rows;
    try {
        rows = paging_->connection->query(s.sql, s.params);
    } catch (const db::Error &e) {
        emit const_cast<CashBookModel *>(this)->fetchFailed(QString::fromUtf8(e.what()));
        return false;
    }
    // The list may have been cleared or opened again while the page was read.
    if (!paging_ || generation != generation_)
        return false;
    Paging &p = *paging_;
    if (sourceColumn_.empty())
        const_cast<CashBookModel *>(this)->bindColumns(rows);
    // Keep the pages around the one read last; a long scroll does not pile up.
    constexpr std::size_t kPagesKept = 50;
    while (p.loaded.size() >= kPagesKept) {
        auto farthest = p.loaded.begin();
        for (auto it = p.loaded.begin(); it != p.loaded.end(); ++it)
            if (std::abs(it->first - page) > std::abs(farthest->first - page))
                farthest = it;
        p.loaded.erase(farthest);
    }
    p.loaded.emplace(page, std::move(rows));
    return true;
}

// Reads the missing pages that cover the given rows, at once and in order, and announces each.
// Does nothing for a whole list.
void CashBookModel::fetchRows(int first, int last) const
{
    if (!paging_)
        return;
    first = std::max(first, 0);
    last = std::min(last, paging_->count - 1);
    // paging_ is tested in every round because a receiver of the signals below may have cleared or
    // replaced the list.
    for (int page = first / kPageSize; paging_ && page <= last / kPageSize && page >= 0; ++page) {
        if (paging_->loaded.count(page))
            continue;
        if (!loadPage(page))
            return;
        // The last page may be short: with pages of 100 and 250 lines, page 2 covers rows 200 to
        // 249.
        const int from = page * kPageSize, to = std::min(from + kPageSize, paging_->count) - 1;
        auto *self = const_cast<CashBookModel *>(this);
        emit self->dataChanged(self->index(from, 0), self->index(to, columnCount() - 1));
        emit self->rowsFetched(from, to);
    }
}

void CashBookModel::fetchWanted()
{
    if (!paging_)
        return;
    // The flag is reset and the list taken over before anything is read, so cells drawn during the
    // reads can queue a new round.
    paging_->fetchQueued = false;
    const std::vector<int> wanted = std::exchange(paging_->wanted, {});
    for (const int page : wanted) {
        if (!paging_)
            return;
        fetchRows(page * kPageSize, page * kPageSize);
        // One message for a server that went away, not one per page.
        if (paging_ && !paging_->loaded.count(page))
            return;
    }
}

// Finds where a row's values lie: through order_ in a whole list, by page and offset in a paged
// one. Nothing is read here, so a page not loaded gives no result. The pointer refers to stored
// rows and must not be kept across a fetch, which may drop that page.
std::optional<CashBookModel::Located> CashBookModel::locate(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    if (!paging_)
        return Located{&rows_, order_[static_cast<std::size_t>(row)]};
    const auto page = paging_->loaded.find(row / kPageSize);
    if (page == paging_->loaded.end())
        return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(row % kPageSize);
    if (at >= page->second.rowCount())
        return std::nullopt;  // lines deleted since the count
    return Located{&page->second, at};
}

// Turns a paged list into a whole one; setRows ends the paging. When the query fails the list
// stays paged, and callers must give up what they wanted to do.
bool CashBookModel::readWhole()
{
    if (!paging_)
        return true;
    const Statement whole = paging_->pages.whole();
    try {
        db::ResultSet rows = paging_->connection->query(whole.sql, whole.params);
        setRows(std::move(rows));
        return true;
    } catch (const db::Error &e) {
        emit fetchFailed(QString::fromUtf8(e.what()));
        return false;
    }
}

std::optional<int> CashBookModel::rowOfLine(qint64 id) const
{
    if (!paging_) {
        for (int r = 0; r < rowCount(); ++r)
            if (fieldInt(r, QStringLiteral("id")) == id)
                return r;
        return std::nullopt;
    }
    for (const auto &[page, rows] : paging_->loaded)
        if (const auto col = rows.findColumn("id"))
            for (std::size_t r = 0; r < rows.rowCount(); ++r)
                if (rows.toInt(r, *col) == id)
                    return page * kPageSize + static_cast<int>(r);
    // Not read yet: its row is the number of lines before it in the list's order.
    try {
        const Statement keyQuery = paging_->pages.lineKey(id);
        const db::ResultSet key = paging_->connection->query(keyQuery.sql, keyQuery.params);
        if (key.rowCount() != 1)
            return std::nullopt;
        // With the summary: the row its month begins at and the lines before it there.
        std::optional<int> month;
        std::int64_t monthRow = 0;
        if (!paging_->months.empty()) {
            const int m = static_cast<int>(key.toInt(0, key.column("mesic")));
            const auto at = std::lower_bound(paging_->months.begin(), paging_->months.end(), m);
            if (at == paging_->months.end() || *at != m)
                return std::nullopt;
            month = m;
            monthRow = paging_->monthRows[static_cast<std::size_t>(at - paging_->months.begin())];
        }
        const Statement before = paging_->pages.linesBefore(key, id, month);
        const db::ResultSet counted = paging_->connection->query(before.sql, before.params);
        const std::int64_t found = counted.rowCount() == 1 ? monthRow + counted.toInt(0, 0) : -1;
        const int row = found > std::numeric_limits<int>::max() ? -1 : static_cast<int>(found);
        if (row < 0 || row >= rowCount())
            return std::nullopt;
        return row;
    } catch (const db::Error &e) {
        emit const_cast<CashBookModel *>(this)->fetchFailed(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Builds the list of shown source rows: the filter picks them in the result's order, then the sort
// arranges them. Without a usable sort column the result's order stays.
void CashBookModel::rebuildOrder()
{
    order_.clear();
    order_.reserve(rows_.rowCount());
    for (std::size_t r = 0; r < rows_.rowCount(); ++r) {
        if (dicFilter_) {
            // When the result has no dic column, the value of every line counts as blank.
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
        // Indexed by source row, so the comparison needs no search; places of filtered rows stay
        // unused. The stable sort keeps lines with equal keys in the result's order.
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
        // Collation keys are costly and cannot be default-constructed, so they are made for the
        // kept rows alone, and slot leads from a source row to its key. If rows 4 and 9 are kept,
        // their keys are 0 and 1 and slot[9] is 1.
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

// Takes any field of the result, shown or not. Unlike data, it reads a missing page at once and
// may therefore emit signals, so it does not belong in drawing code.
QString CashBookModel::fieldText(int row, const QString &field) const
{
    fetchRows(row, row);
    const auto at = locate(row);
    if (!at)
        return {};
    const auto col = at->rows->findColumn(field.toStdString());
    if (!col)
        return {};
    return sqlvalues::text(*at->rows, at->row, *col);
}

// Gives 0 for a missing row or field too, which cannot be told from a stored 0.
qint64 CashBookModel::fieldInt(int row, const QString &field) const
{
    fetchRows(row, row);
    const auto at = locate(row);
    if (!at)
        return 0;
    const auto col = at->rows->findColumn(field.toStdString());
    return col ? at->rows->toInt(at->row, *col) : 0;
}

void CashBookModel::sortByColumn(int column)
{
    // On failure the earlier sort stays. On success the list remains whole, even after clearSort.
    if (!readWhole())
        return;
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

// Keeps the lines whose dic equals the text exactly; any sort stays in force within them.
void CashBookModel::setDicFilter(const QString &dic)
{
    if (!readWhole())
        return;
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
    // order_ is filled only for a whole list, so a paged one must be read in full before the loop
    // uses it.
    if (paging_ && !const_cast<CashBookModel *>(this)->readWhole())
        return std::nullopt;
    // Compares the text as displayed, so a date is found by "05.03." and not by its stored form.
    // The first match in the current order wins.
    for (int row = 0; row < rowCount(); ++row)
        if (displayText(order_[static_cast<std::size_t>(row)], column).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    return std::nullopt;
}

int CashBookModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A paged list reports the count taken when it was opened, even if lines were deleted since.
    return paging_ ? paging_->count : static_cast<int>(order_.size());
}

int CashBookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString CashBookModel::displayText(std::size_t sourceRow, int column) const
{
    return cellText(rows_, sourceRow, column);
}

QString CashBookModel::cellText(const db::ResultSet &rows, std::size_t sourceRow, int column) const
{
    if (column < 0 || column >= static_cast<int>(sourceColumn_.size()) || !sourceColumn_[column])
        return {};
    const std::size_t col = *sourceColumn_[column];
    // NULL shows as a blank cell, not as zero.
    if (rows.isNull(sourceRow, col))
        return {};
    const std::string_view v = rows.view(sourceRow, col);
    switch (rows.columnKind(col)) {
    case db::ColumnKind::Number:
    // Always two decimals: 1234.5 shows as "1234.50". Integers take the default branch and get
    // none.
    case db::ColumnKind::Decimal: return QString::number(rows.toDouble(sourceRow, col), 'f', 2);
    case db::ColumnKind::Date: return czechDate(v, true);
    case db::ColumnKind::DateTime: return czechDate(v, columns_[static_cast<std::size_t>(column)].dateOnly);
    default: return sqlvalues::text(rows, sourceRow, col);
    }
}

// Returns the display texts of the smallest and the largest number in a column, or nothing for a
// column without numbers. A paged list is judged by its loaded pages only, so the answer can
// change as more are read.
QStringList CashBookModel::extremeTexts(int column) const
{
    if (column < 0 || column >= static_cast<int>(sourceColumn_.size()) || !sourceColumn_[column])
        return {};
    const std::size_t col = *sourceColumn_[column];
    std::optional<Located> lowest, highest;
    double low = 0, high = 0;
    // For the values 20, -12 and 1500 in a decimal column the result is "-12.00" and "1500.00". A
    // single value is both lowest and highest.
    const auto consider = [&](const db::ResultSet &rows, std::size_t src) {
        if (!isNumeric(rows.columnKind(col)) || rows.isNull(src, col))
            return;
        const double v = rows.toDouble(src, col);
        if (!lowest || v < low) {
            lowest = Located{&rows, src};
            low = v;
        }
        if (!highest || v > high) {
            highest = Located{&rows, src};
            high = v;
        }
    };
    if (paging_) {
        for (const auto &[page, rows] : paging_->loaded)
            for (std::size_t r = 0; r < rows.rowCount(); ++r)
                consider(rows, r);
    } else {
        for (const std::uint32_t src : order_)
            consider(rows_, src);
    }
    if (!lowest)
        return {};
    return {cellText(*lowest->rows, lowest->row, column), cellText(*highest->rows, highest->row, column)};
}

QVariant CashBookModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto at = locate(index.row());
    if (!at && !paging_)
        return {};
    if (!at) {
        // Read after the drawing, never from inside it.
        const int page = index.row() / kPageSize;
        // Every cell of a missing page comes through here, but its page is noted once. A line
        // missing from a loaded page also gets here; fetchRows skips that page, so it is not
        // queried again.
        if (std::find(paging_->wanted.begin(), paging_->wanted.end(), page) == paging_->wanted.end())
            paging_->wanted.push_back(page);
        // One timer serves all pages noted before it fires.
        if (!paging_->fetchQueued) {
            paging_->fetchQueued = true;
            QTimer::singleShot(0, const_cast<CashBookModel *>(this), &CashBookModel::fetchWanted);
        }
        return role == Qt::BackgroundRole ? QVariant(QColor(Qt::white)) : QVariant();
    }
    switch (role) {
    case Qt::DisplayRole: return cellText(*at->rows, at->row, index.column());
    // All lines of one voucher share a cidok and so a colour: 7 gets the odd band, 8 stays white.
    case Qt::BackgroundRole:
        // Lines of consecutive vouchers alternate in bands.
        if (cidokColumn_ && (at->rows->toInt(at->row, *cidokColumn_) % 2 != 0))
            return oddBand_;
        return QColor(Qt::white);
    case Qt::TextAlignmentRole: {
        // The row was located, so a result has been bound and sourceColumn_ is filled.
        const auto col = sourceColumn_[static_cast<std::size_t>(index.column())];
        // Only "kc" is aligned to the right, and only when numeric; other numbers stay on the
        // left.
        if (col && isNumeric(at->rows->columnKind(*col)) &&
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
