/*
 * Presents a WorkingCopy as a Qt table and holds back the edits of one row at a time. setData()
 * collects them in pending_ while editRow_ names the row, and data() shows pending_ for it; post()
 * hands it to the copy and cancel() drops it. An editRow_ of -1 means no edit is open. setCopy()
 * must come before insert() and remove(), which use the copy without a test.
 */
#include "typegridmodel.h"

namespace reference {

TypeGridModel::TypeGridModel(QObject *parent) : QAbstractTableModel(parent), columns_(typeGridColumns()) {}

void TypeGridModel::setCopy(WorkingCopy *copy)
{
    beginResetModel();
    copy_ = copy;
    editRow_ = -1;
    endResetModel();
}

void TypeGridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

int TypeGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !copy_ ? 0 : static_cast<int>(copy_->rows().size());
}

int TypeGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TypeGridModel::data(const QModelIndex &index, int role) const
{
    if (!copy_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TypeRow &row = index.row() == editRow_ ? pending_ : copy_->rows().at(static_cast<std::size_t>(index.row()));
    return row.value(columns_.at(index.column()).field);
}

QVariant TypeGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
        return columns_.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TypeGridModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool TypeGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!copy_ || !index.isValid() || role != Qt::EditRole)
        return false;
    if (editRow_ != index.row()) {
        if (editRow_ >= 0)
            return false;  // the other row is posted or cancelled first
        editRow_ = index.row();
        // The first changed cell takes a copy of the whole row, so untouched fields are posted as
        // stored.
        pending_ = copy_->rows().at(static_cast<std::size_t>(editRow_));
    }
    pending_.setValue(columns_.at(index.column()).field, value.toString());
    emit dataChanged(index, index);
    return true;
}

std::optional<QString> TypeGridModel::post()
{
    if (editRow_ < 0)
        return std::nullopt;
    // On a refusal editRow_ and pending_ stay, so the typed values can be corrected and posted
    // again.
    if (auto refused = copy_->post(editRow_, pending_))
        return refused;
    const int row = editRow_;
    editRow_ = -1;
    // The whole row is announced, since the copy may also have changed the centre and the rate
    // class; editRow_ is already cleared, so views read the stored values.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return std::nullopt;
}

void TypeGridModel::cancel()
{
    if (editRow_ < 0)
        return;
    const int row = editRow_;
    editRow_ = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The database first: a statement that fails leaves the model as it was.
int TypeGridModel::insert()
{
    const int row = copy_->insertRow();
    beginInsertRows({}, row, row);
    endInsertRows();
    return row;
}

void TypeGridModel::remove(int row)
{
    copy_->remove(row);
    // Keeps the edit on its own row: with row 5 edited, removing row 2 makes it 4. At -1 neither
    // branch applies.
    if (row == editRow_)
        editRow_ = -1;
    else if (row < editRow_)
        --editRow_;
    beginRemoveRows({}, row, row);
    endRemoveRows();
}

// Makes the views read everything again when the copy's rows changed without the model, as
// sortForExport() does.
void TypeGridModel::reload()
{
    beginResetModel();
    endResetModel();
}

}  // namespace reference
