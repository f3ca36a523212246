// Bands laid out onto pages: a page header and footer on every page, the
// report's own bands (title, details, summary) one below the other, a new
// page when the next band no longer fits above the footer.
#pragma once

#include "pagemodel.h"

#include <functional>

namespace printing {

struct Band {
    double height = 0;
    QColor background;        // invalid: none
    std::vector<Item> items;  // boxes from the band's top left
};

// Paper and margins in millimetres.
struct PageSetup {
    QSizeF paper{210, 297};
    double left = 10, top = 10, right = 10, bottom = 10;
    double bandWidth() const { return paper.width() - left - right; }
};

// Texts on a band. A right-aligned text without a left edge of its own
// reaches to the band's edge. A text wider than its box prints in a smaller
// size on the same baseline, so that every value fits the box it was given.
Item leftText(const QString &name, const QString &text, const FontStyle &font, double left, double top, double width);
Item rightText(const QString &name, const QString &text, const FontStyle &font, double right, double top,
               double left = 0);
Item centredText(const QString &name, const QString &text, const FontStyle &font, double top, double bandWidth);
// The font in the largest size, in tenths of a point, at which the text is
// no wider than the width: the font itself when it fits.
FontStyle fittingFont(const QString &text, const FontStyle &font, double width);
// A text that wraps at blanks within its box; too long for the box, it
// prints in a smaller size.
Item wrappedText(const QString &name, const QString &text, const FontStyle &font, const QRectF &box,
                 Qt::Alignment align = Qt::AlignLeft);
Item horizontalLine(const QString &name, double left, double right, double top, QColor colour = Qt::black,
                    Qt::PenStyle pen = Qt::SolidLine);

class BandWriter {
public:
    // The header and footer band of a page, by its number from 1.
    using PageBand = std::function<Band(int page)>;
    BandWriter(PageSetup setup, PageBand header = {}, PageBand footer = {}, std::vector<Item> pageItems = {});

    void add(const Band &band);
    Report finish(const QString &title);

private:
    void startPage();
    void place(const Band &band, double y);

    PageSetup setup_;
    PageBand header_, footer_;
    std::vector<Item> pageItems_;
    double footerHeight_ = 0;
    Report report_;
    double y_ = 0;
    int bandsOnPage_ = 0;
};

}  // namespace printing
