// Word: a real .docx, the smallest OOXML package Word opens (content types,
// the package relationship and the main document), zipped by libzip. The
// table has fixed column widths that fit its texts, in Arial 9 pt; the page
// is landscape A4, as for RTF.
#include "exportpage.h"
#include "exporttable.h"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace reference {

namespace {

// Escapes a text for element content and quoted attributes: "a<b & c" becomes "a&lt;b &amp; c".
// Tabs and line ends fall under the control characters and become blanks too, so a text stays on
// one line of its paragraph.
QString xml(const QString &s)
{
    QString out;
    for (const QChar c : s) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("&quot;");
        else if (c.unicode() < 0x20)
            out += QLatin1Char(' ');  // not allowed in XML
        else
            out += c;
    }
    return out;
}

// A paragraph in Arial; the table's text at the page's size, the rest at
// the reader's.
QString paragraph(const QString &text, bool bold = false, int halfPoints = 0)
{
    // The font is named on the run itself because the package carries no styles part to take it
    // from.
    QString properties = QStringLiteral("<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>");
    if (bold)
        properties += QStringLiteral("<w:b/>");
    // The size is in half points, so 18 gives 9 pt; with 0 the element is left out and the
    // reader's default applies.
    if (halfPoints > 0)
        properties += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(halfPoints);
    // No space after a paragraph in a cell: a reader's default would make the rows tall.
    return QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr><w:r><w:rPr>") + properties +
           QStringLiteral("</w:rPr><w:t xml:space=\"preserve\">") + xml(text) + QStringLiteral("</w:t></w:r></w:p>");
}

// Writes the main part in reading order: heading, table, footer, date and page setup. Placeholders
// are filled in the literals before any table text is appended, so a "%1" inside a cell comes out
// unchanged.
QByteArray document(const ExportTable &table)
{
    QString d =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
    // 24 half points make the heading 12 pt, larger than the 9 pt of the table.
    d += paragraph(table.header, true, 24);
    d += QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>");
    // Border sizes count in eighths of a point: 4 is a half-point line.
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        d += QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>")
                 .arg(QLatin1String(side));
    // The fixed layout makes the reader keep the given widths instead of fitting the columns to
    // their content again. The unit dxa is a twip, the unit ExportPage uses.
    d += QStringLiteral("</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>"
                        "<w:left w:w=\"%1\" w:type=\"dxa\"/><w:right w:w=\"%1\" w:type=\"dxa\"/>"
                        "</w:tblCellMar></w:tblPr><w:tblGrid>")
             .arg(ExportPage::kCellPadding);
    // Computed once and used for both the grid and the cells, so the two agree.
    const QList<int> widths = pageColumnWidths(table);
    for (const int w : widths)
        d += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(w);
    d += QStringLiteral("</w:tblGrid>");
    const auto row = [&](const QStringList &cells, bool bold) {
        d += QStringLiteral("<w:tr>");
        // Runs over the table's columns, not the row's cells: a short row is filled up with empty
        // cells and surplus cells are dropped. An empty cell still gets its paragraph, which the
        // format requires in each cell.
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            d += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr>").arg(widths.at(i)) +
                 paragraph(cells.value(i), bold, ExportPage::kFontHalfPoints) + QStringLiteral("</w:tc>");
        d += QStringLiteral("</w:tr>");
    };
    row(table.titles(), true);
    for (const QStringList &cells : table.rows)
        row(cells, false);
    d += QStringLiteral("</w:tbl>");
    d += paragraph(table.footer, false, ExportPage::kFontHalfPoints) +
         paragraph(table.dateLine(), false, ExportPage::kFontHalfPoints);
    // The section properties must be the last element of the body. The orientation only labels the
    // page; the width and height are already given in landscape order. The header and footer
    // distance of 709 twips is about 1.25 cm, inside the 2 cm margin.
    d += QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\" w:orient=\"landscape\"/>"
                        "<w:pgMar w:top=\"%3\" w:right=\"%3\" w:bottom=\"%3\" w:left=\"%3\" "
                        "w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
             .arg(ExportPage::kWidth)
             .arg(ExportPage::kHeight)
             .arg(ExportPage::kMargin);
    return d.toUtf8();
}

// Gives each part its type by extension, with an override for the main document. The part name
// here must match the entry name used in docxExport(), apart from the leading slash.
const QByteArray kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// Leads the reader from the package to the main document; the target is relative to the package
// root and must match that entry's name.
const QByteArray kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

}  // namespace

// Packs the three parts into a zip file at the path, replacing an existing file. Each failure
// throws std::runtime_error with the path and libzip's reason, after the archive has been
// released.
void docxExport(const ExportTable &table, const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        // There is no archive to ask for the reason yet, so the text is made from the code alone.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(path.toStdString() + ": " + reason);
    }
    // The buffers are read when the archive is closed.
    const std::vector<std::pair<const char *, QByteArray>> parts{
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kPackageRelationships},
        {"word/document.xml", document(table)},
    };
    for (const auto &[name, data] : parts) {
        // The last argument 0 leaves the buffer's ownership with parts, which therefore has to
        // live until zip_close().
        zip_source_t *source = zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!source || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it must
            // be freed here.
            if (source)
                zip_source_free(source);
            // Copied first, because the text belongs to the archive and is gone once that is
            // discarded.
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error(path.toStdString() + ": " + reason);
        }
    }
    // The file is written here, so a full disk or a forbidden folder can show up this late. A
    // failed close leaves the archive open, hence the discard.
    if (zip_close(archive) < 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(path.toStdString() + ": " + reason);
    }
}

}  // namespace reference
