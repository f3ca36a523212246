// The page the document formats (RTF, Word) print the table on: A4
// landscape with margins, the table in Arial 9 pt, and column widths that
// keep account numbers, codes and titles on one line within the page.
#pragma once

#include "exporttable.h"

#include <QList>
#include <QString>

namespace reference {

// In twips (1/1440 inch).
struct ExportPage {
    static constexpr int kWidth = 16838;  // A4 landscape
    static constexpr int kHeight = 11906;
    static constexpr int kMargin = 1134;        // 2 cm on every side
    static constexpr int kCellPadding = 60;     // left and right of a cell's text each
    static constexpr int kFontHalfPoints = 18;  // Arial 9 pt
    static constexpr int textWidth() { return kWidth - 2 * kMargin; }
};

// The width of a text in Arial at the page's size, in twips, from the
// font's published advance widths (Liberation Sans has the same ones).
int arialTextWidth(const QString &text, bool bold);

// Each column's width in twips: its export width (pixels at 96 an inch),
// widened so that the title and each cell fit on one line with the
// padding; when that is wider than the page, the columns with long texts
// give back room down to their longest word.
QList<int> pageColumnWidths(const ExportTable &table);

}  // namespace reference
