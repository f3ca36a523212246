/*
 * Holds what the export formats share: the table's title list and date line, the list of formats
 * with names and suffixes, and the one entry point that writes a file. writeExport picks the
 * writer by format. The text formats hand back their bytes, which save puts on disk, while the
 * Excel and Word writers take the path and write by themselves. A file that save cannot write ends
 * in an exception whose message is UTF-8.
 */
#include "exporttable.h"

#include <QSaveFile>

#include <stdexcept>

namespace reference {

QStringList ExportTable::titles() const
{
    QStringList t;
    for (const ExportColumn &c : columns)
        t << c.title;
    return t;
}

QString ExportTable::dateLine() const
{
    return QStringLiteral("Datum exportu: ") + date.toString(QStringLiteral("dd.MM.yyyy"));
}

QList<ExportFormat> exportFormats()
{
    return {ExportFormat::Html, ExportFormat::Excel, ExportFormat::Word, ExportFormat::Text, ExportFormat::Csv,
            ExportFormat::Tab,  ExportFormat::Rtf,   ExportFormat::Dif,  ExportFormat::Sylk, ExportFormat::Clipboard};
}

QString formatName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Html: return QStringLiteral("HTML");
    case ExportFormat::Excel: return QStringLiteral("Excel");
    case ExportFormat::Word: return QStringLiteral("Word");
    case ExportFormat::Text: return QStringLiteral("Text");
    case ExportFormat::Csv: return QStringLiteral("CSV");
    case ExportFormat::Tab: return QStringLiteral("Text oddělený tabulátory");
    case ExportFormat::Rtf: return QStringLiteral("RTF");
    case ExportFormat::Dif: return QStringLiteral("DIF");
    case ExportFormat::Sylk: return QStringLiteral("SYLK");
    case ExportFormat::Clipboard: return QStringLiteral("Schránka");
    }
    return {};
}

QString fileSuffix(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Html: return QStringLiteral("html");
    case ExportFormat::Excel: return QStringLiteral("xlsx");
    case ExportFormat::Word: return QStringLiteral("docx");
    case ExportFormat::Text: return QStringLiteral("txt");
    case ExportFormat::Csv: return QStringLiteral("csv");
    case ExportFormat::Tab: return QStringLiteral("tsv");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Dif: return QStringLiteral("dif");
    case ExportFormat::Sylk: return QStringLiteral("slk");
    // The clipboard has no file, so its suffix is empty; a caller must settle that format before
    // building a file name.
    case ExportFormat::Clipboard: return {};
    }
    return {};
}

namespace {

void save(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an export
    // that fails halfway leaves an earlier file as it was.
    QSaveFile f(path);
    // write gives the number of bytes taken or -1, so a short write counts as a failure too. The
    // chain stops at the first step that fails.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
}

}  // namespace

void writeExport(ExportFormat format, const ExportTable &table, const QString &path)
{
    switch (format) {
    case ExportFormat::Html: save(path, htmlExport(table)); return;
    case ExportFormat::Excel: xlsxExport(table, path); return;
    case ExportFormat::Word: docxExport(table, path); return;
    case ExportFormat::Text: save(path, textExport(table)); return;
    case ExportFormat::Csv: save(path, csvExport(table)); return;
    case ExportFormat::Tab: save(path, tabExport(table)); return;
    case ExportFormat::Rtf: save(path, rtfExport(table)); return;
    case ExportFormat::Dif: save(path, difExport(table)); return;
    case ExportFormat::Sylk: save(path, sylkExport(table)); return;
    // Leaves the switch for the throw below: a logic_error, since asking for a clipboard file is
    // the caller's mistake and not a disk failure.
    case ExportFormat::Clipboard: break;
    }
    throw std::logic_error("the clipboard is no file");
}

}  // namespace reference
