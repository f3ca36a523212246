// DIF (Data Interchange Format): a header of TABLE, VECTORS, TUPLES and DATA,
// then one tuple per line of the table, every cell a string. The header,
// footer and date are tuples of their own. windows-1250, the code page the
// Czech spreadsheets read DIF in.
#include "exporttable.h"
#include "windows1250.h"

namespace reference {

namespace {

QByteArray difString(const QString &s)
{
    QString t = s;
    for (QChar &c : t)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    t.replace(QLatin1String("\""), QLatin1String("\"\""));
    return "1,0\r\n\"" + toWindows1250(t) + "\"\r\n";
}

}  // namespace

QByteArray difExport(const ExportTable &table)
{
    const qsizetype width = std::max<qsizetype>(1, table.columns.size());
    QList<QStringList> tuples;
    tuples << QStringList{table.header};
    tuples << table.titles();
    tuples += table.rows;
    tuples << QStringList{table.footer} << QStringList{table.dateLine()};

    QByteArray d = "TABLE\r\n0,1\r\n\"\"\r\n";
    d += "VECTORS\r\n0," + QByteArray::number(width) + "\r\n\"\"\r\n";
    d += "TUPLES\r\n0," + QByteArray::number(tuples.size()) + "\r\n\"\"\r\n";
    d += "DATA\r\n0,0\r\n\"\"\r\n";
    for (const QStringList &tuple : tuples) {
        d += "-1,0\r\nBOT\r\n";
        for (qsizetype i = 0; i < width; ++i)
            d += difString(tuple.value(i));
    }
    d += "-1,0\r\nEOD\r\n";
    return d;
}

}  // namespace reference
