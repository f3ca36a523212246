// RTF 1.x: plain ASCII; other characters as \u escapes with a windows-1250
// byte for readers that do not know them. The grid is a table whose columns
// fit their texts, on A4 landscape; without a page set, readers take
// portrait Letter and lose the last columns.
#include "exportpage.h"
#include "exporttable.h"
#include "windows1250.h"

namespace reference {

namespace {

QByteArray rtfText(const QString &s)
{
    QByteArray out;
    for (const char32_t c : s.toUcs4()) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t' || c == '\r' || c == '\n') {
            out += ' ';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
            // \u takes a signed 16-bit number.
            out += "\\u" + QByteArray::number(static_cast<qint16>(static_cast<quint16>(c)));
            const auto b = windows1250Byte(c);
            out += b ? "\\'" + QByteArray::number(*b, 16).rightJustified(2, '0') : QByteArray("?");
        } else {
            out += '?';
        }
    }
    return out;
}

}  // namespace

QByteArray rtfExport(const ExportTable &table)
{
    const QByteArray width = QByteArray::number(ExportPage::kWidth), height = QByteArray::number(ExportPage::kHeight),
                     margin = QByteArray::number(ExportPage::kMargin);
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\r\n";
    // The document's page, and the section's for readers that take only that.
    r += "\\paperw" + width + "\\paperh" + height + "\\margl" + margin + "\\margr" + margin + "\\margt" + margin +
         "\\margb" + margin + "\\landscape\r\n";
    r += "\\sectd\\lndscpsxn\\pgwsxn" + width + "\\pghsxn" + height + "\\marglsxn" + margin + "\\margrsxn" + margin +
         "\\margtsxn" + margin + "\\margbsxn" + margin + "\r\n";
    r += "\\uc1\\f0\\fs" + QByteArray::number(ExportPage::kFontHalfPoints) + "\r\n";
    r += "\\pard\\plain\\f0\\fs24\\b " + rtfText(table.header) + "\\b0\\par\r\n";
    QByteArray rowDefinition = "\\trowd\\trgaph" + QByteArray::number(ExportPage::kCellPadding);
    int right = 0;
    for (const int w : pageColumnWidths(table)) {
        right += w;
        rowDefinition +=
            "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(right);
    }
    const auto row = [&](const QStringList &cells, bool bold) {
        r += rowDefinition + "\r\n\\pard\\plain\\intbl\\f0\\fs" + QByteArray::number(ExportPage::kFontHalfPoints);
        r += bold ? "\\b " : " ";
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            r += rtfText(cells.value(i)) + "\\cell ";
        r += bold ? "\\b0\\row\r\n" : "\\row\r\n";
    };
    row(table.titles(), true);
    for (const QStringList &cells : table.rows)
        row(cells, false);
    // An empty paragraph of its own ends the table also for readers that
    // take the next paragraph into it.
    r += "{\\pard\\plain\\par}\r\n";
    r += "{\\pard\\plain\\f0\\fs18 " + rtfText(table.footer) + "\\par}\r\n";
    r += "{\\pard\\plain\\f0\\fs18 " + rtfText(table.dateLine()) + "\\par}\r\n}\r\n";
    return r;
}

}  // namespace reference
