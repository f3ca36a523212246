/*
 * Describes the columns of a grid of types, keeps a column set in an INI file and builds an export
 * table from rows. The field name ties these together: it finds the title, the pick list, the
 * export width and the cell value of a row. typeGridColumns() takes its widths from exportWidth(),
 * so the default grid and the export share one table of widths.
 */
#include "typecolumns.h"

#include <QFile>
#include <QSettings>

namespace reference {

QList<GridColumn> typeGridColumns()
{
    const auto c = [](const char *field, const QString &title) {
        return GridColumn{QLatin1String(field), title, exportWidth(QLatin1String(field))};
    };
    return {c("typ", QStringLiteral("typ")),
            c("zkratka", QStringLiteral("zkratka")),
            c("sazba", QStringLiteral("sazba")),
            c("popis", QStringLiteral("popis")),
            c("pokladna", QStringLiteral("pokladna")),
            c("zaklad", QStringLiteral("základ")),
            c("dph", QStringLiteral("DPH")),
            c("zaok", QStringLiteral("zaokrouhlení")),
            c("koddp", QStringLiteral("kod DP")),
            c("vs", QStringLiteral("VS")),
            c("eet", QStringLiteral("EET"))};
}

GridColumn centreColumn()
{
    return {QStringLiteral("stredisko"), QStringLiteral("stř."), 25};
}

// Searches the default columns and the centre column, not a loaded layout, so a title changed in
// the file has no effect here; an unknown field comes back as its own title.
QString columnTitle(const QString &field)
{
    QList<GridColumn> columns = typeGridColumns();
    columns << centreColumn();
    for (const GridColumn &c : columns)
        if (c.field == field)
            return c.title;
    return field;
}

QStringList pickList(const QString &field)
{
    if (field == QLatin1String("typ"))
        return {QStringLiteral("V"), QStringLiteral("P")};
    if (field == QLatin1String("sazba"))
        return {QStringLiteral("0"), QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("V")};
    return {};
}

bool saveColumnLayout(const QString &path, const QList<GridColumn> &columns)
{
    // The old file goes first, since QSettings merges into what exists and the entries of a longer
    // earlier set would remain.
    QFile::remove(path);
    QSettings s(path, QSettings::IniFormat);
    s.beginWriteArray(QStringLiteral("columns"), static_cast<int>(columns.size()));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        s.setArrayIndex(static_cast<int>(i));
        s.setValue(QStringLiteral("field"), columns.at(i).field);
        s.setValue(QStringLiteral("title"), columns.at(i).title);
        s.setValue(QStringLiteral("width"), columns.at(i).width);
    }
    s.endArray();
    // QSettings writes lazily; without the sync a failed write might not yet show in status().
    s.sync();
    return s.status() == QSettings::NoError;
}

std::optional<QList<GridColumn>> loadColumnLayout(const QString &path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return std::nullopt;
    QList<GridColumn> columns;
    const int n = s.beginReadArray(QStringLiteral("columns"));
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        GridColumn c{s.value(QStringLiteral("field")).toString(), s.value(QStringLiteral("title")).toString(),
                     s.value(QStringLiteral("width")).toInt()};
        // One unknown field or bad width rejects the whole file. A width that is missing or not a
        // number is caught too, because toInt() gives 0 for it.
        if (!kTypeFields.contains(c.field) || c.width <= 0)
            return std::nullopt;
        columns << c;
    }
    s.endArray();
    if (columns.isEmpty())
        return std::nullopt;
    return columns;
}

int exportWidth(const QString &field)
{
    static const QStringList fields{QStringLiteral("typ"),   QStringLiteral("zkratka"),  QStringLiteral("sazba"),
                                    QStringLiteral("popis"), QStringLiteral("pokladna"), QStringLiteral("zaklad"),
                                    QStringLiteral("dph"),   QStringLiteral("zaok"),     QStringLiteral("koddp"),
                                    QStringLiteral("vs"),    QStringLiteral("eet"),      QStringLiteral("stredisko")};
    // Pairs with the names above by position, so both lists must change together: popis is at
    // index 3 and gets 230, an unlisted field gets 64.
    static const QList<int> widths{30, 50, 50, 230, 70, 70, 70, 90, 65, 20, 15, 25};
    const qsizetype i = fields.indexOf(field);
    return i >= 0 ? widths.at(i) : 64;
}

ExportTable typeExportTable(const std::vector<TypeRow> &rows, const QList<GridColumn> &columns, const QDate &date)
{
    ExportTable t;
    t.header = QStringLiteral("Typy pokladních dokladů");
    // The width comes from exportWidth(), not from c.width, so a width kept in the layout does not
    // affect the export.
    for (const GridColumn &c : columns)
        t.columns << ExportColumn{c.title, exportWidth(c.field)};
    for (const TypeRow &row : rows) {
        QStringList cells;
        for (const GridColumn &c : columns)
            cells << row.value(c.field);
        t.rows << cells;
    }
    t.footer = QStringLiteral("Počet typů: %1").arg(rows.size());
    t.date = date;
    return t;
}

}  // namespace reference
