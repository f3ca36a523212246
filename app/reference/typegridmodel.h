// The grid's view of the working copy: the shown columns, and the one row in
// edit whose changes wait for the post, as a data set keeps them.
#pragma once

#include "typecolumns.h"
#include "typedefinitions.h"

#include <QAbstractTableModel>

#include <optional>

namespace reference {

class TypeGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TypeGridModel(QObject *parent = nullptr);

    void setCopy(WorkingCopy *copy);
    WorkingCopy *copy() const { return copy_; }
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return columns_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The row in edit, -1 when none.
    int editRow() const { return editRow_; }
    // Stores the row in edit; the refusal's text when it is refused, and the
    // row then stays in edit. Throws db::Error.
    std::optional<QString> post();
    void cancel();
    // A new row stored at once; its index. Throws db::Error.
    int insert();
    // Throws db::Error.
    void remove(int row);
    // The copy's rows read again after they were reordered.
    void reload();

private:
    WorkingCopy *copy_ = nullptr;
    QList<GridColumn> columns_;
    int editRow_ = -1;
    TypeRow pending_;
};

}  // namespace reference
