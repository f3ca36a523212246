// Plain text: each column as wide as its pixel width allows (about seven
// pixels a character) or its longest text, columns parted by two blanks.
#include "exporttable.h"

#include <algorithm>

namespace reference {

QByteArray textExport(const ExportTable &table)
{
    // Widths count characters: 64 pixels give 64 / 7 = 9, and a title or cell of 12 characters
    // raises that to 12.
    QList<qsizetype> widths;
    for (const ExportColumn &c : table.columns)
        widths << std::max<qsizetype>(c.width / 7, c.title.size());
    for (const QStringList &row : table.rows)
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], row.at(i).size());
    // A row shorter than the column list is filled up with empty cells; cells beyond the last
    // column are left out.
    const auto line = [&](const QStringList &cells) {
        QString l;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            // simplified turns line breaks and tabs inside a cell into single blanks, so that a
            // row stays one line.
            const QString cell = cells.value(i).simplified();
            l += i + 1 < widths.size() ? cell.leftJustified(widths.at(i)) + QStringLiteral("  ") : cell;
        }
        while (l.endsWith(QLatin1Char(' ')))
            l.chop(1);
        return l + QStringLiteral("\r\n");
    };
    QString out = table.header + QStringLiteral("\r\n\r\n");
    out += line(table.titles());
    qsizetype total = 0;
    for (const qsizetype w : widths)
        total += w + 2;
    // The rule spans the columns and the gaps between them: widths 9 and 12 make 11 + 14 - 2 = 23
    // dashes. Without columns the total is 0, and max keeps the length from going negative.
    out += QString(std::max<qsizetype>(0, total - 2), QLatin1Char('-')) + QStringLiteral("\r\n");
    for (const QStringList &row : table.rows)
        out += line(row);
    out += QStringLiteral("\r\n") + table.footer + QStringLiteral("\r\n") + table.dateLine() + QStringLiteral("\r\n");
    return out.toUtf8();
}

}  // namespace reference
