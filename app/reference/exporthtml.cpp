/*
 * Writes the table as one self-contained UTF-8 HTML page, from top to bottom into a single string:
 * header, column widths, titles, rows, footer and date. The header serves twice, as the page title
 * and as the first paragraph.
 */
#include "exporttable.h"

namespace reference {

QByteArray htmlExport(const ExportTable &table)
{
    // Every text from the table goes through this, so "<" or "&" in a cell shows as a character
    // and cannot break the markup.
    const auto e = [](const QString &s) { return s.toHtmlEscaped(); };
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
         e(table.header) + QStringLiteral("</title>\n</head>\n<body>\n");
    h += QStringLiteral("<p class=\"header\">") + e(table.header) + QStringLiteral("</p>\n");
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<colgroup>");
    for (const ExportColumn &c : table.columns)
        h += QStringLiteral("<col style=\"width:%1px\">").arg(c.width);
    h += QStringLiteral("</colgroup>\n<thead><tr>");
    for (const ExportColumn &c : table.columns)
        h += QStringLiteral("<th>") + e(c.title) + QStringLiteral("</th>");
    h += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const QStringList &row : table.rows) {
        h += QStringLiteral("<tr>");
        // Writes as many cells as the row holds; a short row is not filled up to the number of
        // columns.
        for (const QString &cell : row)
            h += QStringLiteral("<td>") + e(cell) + QStringLiteral("</td>");
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n");
    h += QStringLiteral("<p class=\"footer\">") + e(table.footer) + QStringLiteral("</p>\n");
    h += QStringLiteral("<p class=\"date\">") + e(table.dateLine()) + QStringLiteral("</p>\n</body>\n</html>\n");
    return h.toUtf8();
}

}  // namespace reference
