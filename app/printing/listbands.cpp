/*
 * Makes the footer, page number and free column text of list reports, and keeps a run's sums.
 * columnTextHeight and columnText apply the same three-quarters test to the same fitted font, so a
 * height measured beforehand agrees with the item made later. Change the two together.
 */
#include "listbands.h"

#include "fonts.h"

#include <algorithm>

namespace printing {

PageSetup listPage()
{
    return PageSetup{};
}

Band listFooter(const FontStyle &font, double width)
{
    Band band;
    band.height = 7.9;
    band.items.push_back(horizontalLine(QStringLiteral("footerRule"), 0, width, 0.5));
    band.items.push_back(rightText(QStringLiteral("productLine"), kProductLine, withSize(font, 6), width, 1.3));
    return band;
}

Item pageNumber(int page, const FontStyle &font, double width)
{
    return rightText(QStringLiteral("pageNumber"), QStringLiteral("Strana: ") + QString::number(page), font, width, 0);
}

FontStyle withSize(FontStyle font, double points, bool bold)
{
    font.points = points;
    font.bold = bold;
    return font;
}

double columnTextHeight(const QString &text, const FontStyle &font, double width)
{
    const FontStyle fitting = fittingFont(text, font, width);
    // With a 10 point font, text that fits at 7.5 points or more stays on one line; below that,
    // two full-size lines are reserved.
    if (fitting.points >= font.points * 0.75)
        return ascentMm(font) - ascentMm(fitting) + lineHeightMm(fitting);  // leftText's box from a top of 0
    return 2 * lineHeightMm(font);
}

Item columnText(const QString &name, const QString &text, const FontStyle &font, double left, double top, double width,
                double *height)
{
    const double line = lineHeightMm(font);
    // Somewhat too long, it prints a little smaller on its one line.
    if (fittingFont(text, font, width).points >= font.points * 0.75) {
        Item item = leftText(name, text, font, left, top, width);
        *height = item.box.bottom() - top;
        return item;
    }
    *height = 2 * line;
    return wrappedText(name, text, font, QRectF(left, top, width, 2 * line));
}

bool RunSums::add(const QString &pohyb, double kc)
{
    if (pohyb == QLatin1String("V"))
        expenditures += kc;
    else
        receipts += kc;
    difference += pohyb == QLatin1String("P") ? kc : -kc;
    ++counter;
    // The counter starts at 1 and is raised before this test, so the first row gives 2 and is
    // shaded, the second gives 3 and is not.
    return counter % 2 == 0;
}

}  // namespace printing
