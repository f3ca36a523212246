// SYLK: the column widths as F;W records, then one C record per cell, every
// cell a quoted string. windows-1250, the code page the Czech spreadsheets
// read SYLK in.
#include "exporttable.h"
#include "windows1250.h"

namespace reference {

namespace {

QByteArray sylkString(const QString &s)
{
    QString t = s;
    for (QChar &c : t)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0x1B)
            c = QLatin1Char(' ');
    // A ";" ends a field unless doubled.
    t.replace(QLatin1String(";"), QLatin1String(";;"));
    return "\"" + toWindows1250(t) + "\"";
}

}  // namespace

QByteArray sylkExport(const ExportTable &table)
{
    QByteArray s = "ID;PWXL;N;E\r\n";
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        const int chars = std::max(1, (table.columns.at(i).width + 6) / 7);
        s += "F;W" + QByteArray::number(i + 1) + ' ' + QByteArray::number(i + 1) + ' ' + QByteArray::number(chars) +
             "\r\n";
    }
    int y = 0;
    const auto row = [&](const QStringList &cells) {
        ++y;
        for (qsizetype x = 0; x < cells.size(); ++x)
            if (!cells.at(x).isEmpty())
                s += "C;Y" + QByteArray::number(y) + ";X" + QByteArray::number(x + 1) + ";K" + sylkString(cells.at(x)) +
                     "\r\n";
    };
    row({table.header});
    row(table.titles());
    for (const QStringList &cells : table.rows)
        row(cells);
    row({table.footer});
    row({table.dateLine()});
    s += "E\r\n";
    return s;
}

}  // namespace reference
