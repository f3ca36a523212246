// A table exported as the grid shows it: a header line, the column titles
// and the rows, a footer line and the export date; the formats of the
// "Export tabulky" dialog and the file each of them writes.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace reference {

enum class ExportFormat { Html, Excel, Word, Text, Csv, Tab, Rtf, Dif, Sylk, Clipboard };

struct ExportColumn {
    QString title;
    int width = 64;  // in pixels, as in the grid
};

struct ExportTable {
    QString header;
    QList<ExportColumn> columns;
    QList<QStringList> rows;
    QString footer;
    QDate date;

    QStringList titles() const;
    // "Datum exportu: 14.12.2026"
    QString dateLine() const;
};

// The formats in the dialog's order, the name it shows and the file suffix.
QList<ExportFormat> exportFormats();
QString formatName(ExportFormat format);
QString fileSuffix(ExportFormat format);

// Writes a file of the format (not the clipboard). Throws std::runtime_error
// with the reason when the file cannot be written.
void writeExport(ExportFormat format, const ExportTable &table, const QString &path);

// The writers of the text formats, each the bytes of a whole file.
QByteArray htmlExport(const ExportTable &table);  // UTF-8
QByteArray csvExport(const ExportTable &table);   // RFC 4180, UTF-8 with a byte order mark
QByteArray tabExport(const ExportTable &table);   // tab-separated, UTF-8 with a byte order mark
QByteArray textExport(const ExportTable &table);  // columns padded with blanks, UTF-8
QByteArray rtfExport(const ExportTable &table);   // RTF 1.x, ASCII with \u escapes (windows-1250 fallbacks)
QByteArray difExport(const ExportTable &table);   // DIF, windows-1250
QByteArray sylkExport(const ExportTable &table);  // SYLK, windows-1250
// The binary ones write their file.
void xlsxExport(const ExportTable &table, const QString &path);
void docxExport(const ExportTable &table, const QString &path);

}  // namespace reference
