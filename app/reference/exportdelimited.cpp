// CSV (RFC 4180) and tab-separated values: the header, footer and date each
// a record of their own, padded to the table's width so every record has
// the same number of fields.
#include "exporttable.h"

namespace reference {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

QString csvField(const QString &s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\r')) &&
        !s.contains(QLatin1Char('\n')))
        return s;
    QString quoted = s;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A tab or a line end inside a field cannot be written in this format.
QString tabField(QString s)
{
    for (QChar &c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return s;
}

template <class Field>
QByteArray delimited(const ExportTable &table, QChar separator, Field field)
{
    const qsizetype width = std::max<qsizetype>(1, table.columns.size());
    QString out;
    const auto record = [&](QStringList cells) {
        while (cells.size() < width)
            cells << QString();
        QStringList fields;
        for (const QString &c : cells)
            fields << field(c);
        out += fields.join(separator) + QStringLiteral("\r\n");
    };
    record({table.header});
    record(table.titles());
    for (const QStringList &row : table.rows)
        record(row);
    record({table.footer});
    record({table.dateLine()});
    return kByteOrderMark + out.toUtf8();
}

}  // namespace

QByteArray csvExport(const ExportTable &table)
{
    return delimited(table, QLatin1Char(','), csvField);
}

QByteArray tabExport(const ExportTable &table)
{
    return delimited(table, QLatin1Char('\t'), tabField);
}

}  // namespace reference
