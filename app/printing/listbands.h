// What the list and the cash book share: their page, the page footer and the
// running sums of a run.
#pragma once

#include "bands.h"

namespace printing {

inline const QColor kShade = QColor(0xF4, 0xF4, 0xF4);
// A rule under the column titles is the middle line of a shape whose top the
// layout gives; drawn there, it runs under the titles, not through them.
inline constexpr double kRuleDrop = 1.5;
// Between a right-aligned amount and the column before it.
inline constexpr double kColumnGap = 1.5;

// A4 with 10 mm on every side.
PageSetup listPage();
// A rule and the product line.
Band listFooter(const FontStyle &font, double width);
// "Strana: " and the page number, at the band's top right.
Item pageNumber(int page, const FontStyle &font, double width);

FontStyle withSize(FontStyle font, double points, bool bold = false);

// A row's free text in its column: one line, smaller when it is somewhat
// longer than the column, or two lines when it is much longer, so that it
// is never cut. How high it is comes back.
// The height columnText gives the text, without making the item.
double columnTextHeight(const QString &text, const FontStyle &font, double width);
Item columnText(const QString &name, const QString &text, const FontStyle &font, double left, double top, double width,
                double *height);

// Sums of one run: receipts (any pohyb but "V"), expenditures ("V"), and
// the difference (plus for "P", minus for every other pohyb).
struct RunSums {
    double receipts = 0, expenditures = 0, difference = 0;
    int counter = 1;
    // Adds a row; true when its band is shaded (the first, third, ... row).
    bool add(const QString &pohyb, double kc);
};

}  // namespace printing
