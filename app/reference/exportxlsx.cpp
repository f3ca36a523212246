// Excel: a real .xlsx through libxlsxwriter, every cell a string, the column
// widths of the grid (about seven pixels a character).
#include "exporttable.h"

#include <xlsxwriter.h>

#include <stdexcept>

namespace reference {

void xlsxExport(const ExportTable &table, const QString &path)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook)
        throw std::runtime_error(path.toStdString() + ": cannot create the workbook");
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Typy dokladů");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);

    // An empty text leaves its cell unwritten.
    const auto put = [&](lxw_row_t row, lxw_col_t column, const QString &text, lxw_format *format) {
        if (!text.isEmpty())
            worksheet_write_string(sheet, row, column, text.toUtf8().constData(), format);
    };
    // Rows count from 0: the header is in 0, the titles in 1, the data from 2. With three data
    // rows the footer is in 5 and the date in 6; an empty header or footer still takes up its row.
    lxw_row_t row = 0;
    put(row++, 0, table.header, bold);
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const auto column = static_cast<lxw_col_t>(c);
        // The library takes widths in characters, so 64 pixels become 64 / 7.0, about 9.14.
        worksheet_set_column(sheet, column, column, table.columns.at(c).width / 7.0, nullptr);
        put(row, column, table.columns.at(c).title, bold);
    }
    ++row;
    for (const QStringList &cells : table.rows) {
        for (qsizetype c = 0; c < cells.size(); ++c)
            put(row, static_cast<lxw_col_t>(c), cells.at(c), nullptr);
        ++row;
    }
    put(row++, 0, table.footer, nullptr);
    put(row, 0, table.dateLine(), nullptr);

    // Closing puts the file together and frees the workbook whether it succeeds or not, so neither
    // workbook nor sheet may be used after it.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(path.toStdString() + ": " + lxw_strerror(error));
}

}  // namespace reference
