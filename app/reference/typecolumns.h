// The columns of the voucher type grid: what each shows, its title and
// width, the layout kept in sloupce.ini, and the table the export writes.
#pragma once

#include "exporttable.h"
#include "typedefinitions.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace reference {

struct GridColumn {
    QString field;
    QString title;
    int width = 64;
    friend bool operator==(const GridColumn &, const GridColumn &) = default;
};

// "typ", "zkratka", "sazba", "popis", "pokladna", "základ", "DPH",
// "zaokrouhlení", "kod DP", "VS", "EET".
QList<GridColumn> typeGridColumns();
// The extra column of the all-centres mode, "stř.".
GridColumn centreColumn();
// The grid's title of a field, "stř." included.
QString columnTitle(const QString &field);
// The pick lists of a column; empty for free text.
QStringList pickList(const QString &field);

// sloupce.ini: the column set saved and read back. Reading gives nothing
// when the file is missing or not a column set of ours.
bool saveColumnLayout(const QString &path, const QList<GridColumn> &columns);
std::optional<QList<GridColumn>> loadColumnLayout(const QString &path);

// The widths the export gives the columns, in pixels.
int exportWidth(const QString &field);
// The rows as the grid shows them, with a header, a footer and the date.
ExportTable typeExportTable(const std::vector<TypeRow> &rows, const QList<GridColumn> &columns, const QDate &date);

}  // namespace reference
