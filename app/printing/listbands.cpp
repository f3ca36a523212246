#include "listbands.h"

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
    return rightText(QStringLiteral("QRSysData1"), QStringLiteral("Strana: ") + QString::number(page), font, width, 0);
}

FontStyle withSize(FontStyle font, double points, bool bold)
{
    font.points = points;
    font.bold = bold;
    return font;
}

bool RunSums::add(const QString &pohyb, double kc)
{
    if (pohyb == QLatin1String("V"))
        expenditures += kc;
    else
        receipts += kc;
    difference += pohyb == QLatin1String("P") ? kc : -kc;
    ++counter;
    return counter % 2 == 0;
}

}  // namespace printing
