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

// The page-break rule, by the bands' heights alone: the same for a report
// laid out whole and for one whose pages are made when asked for.
class PageFlow {
public:
    PageFlow(const PageSetup &setup, double footerHeight)
        : top_(setup.top), limit_(setup.paper.height() - setup.bottom - footerHeight)
    {
    }
    // A band taller than a whole page still goes on a page of its own.
    bool needsPage(double height) const { return pages_ == 0 || (y_ + height > limit_ + 1e-9 && bandsOnPage_ > 0); }
    void newPage(double headerHeight)
    {
        ++pages_;
        y_ = top_;
        y_ += headerHeight;
        bandsOnPage_ = 0;
    }
    // The top of the band, below the one before.
    double place(double height)
    {
        const double at = y_;
        y_ += height;
        ++bandsOnPage_;
        return at;
    }
    int pages() const { return pages_; }

private:
    double top_, limit_;
    double y_ = 0;
    int pages_ = 0;
    int bandsOnPage_ = 0;
};

// The band's items (a fill first for its background) moved to its place on a page.
void placeBand(std::vector<Item> &page, const Band &band, double left, double y, double width);

class BandWriter {
public:
    // The header and footer band of a page, by its number from 1.
    using PageBand = std::function<Band(int page)>;
    BandWriter(PageSetup setup, PageBand header = {}, PageBand footer = {}, std::vector<Item> pageItems = {});

    void add(const Band &band);
    Report finish(const QString &title);

private:
    void startPage();

    PageSetup setup_;
    PageBand header_, footer_;
    std::vector<Item> pageItems_;
    double footerHeight_ = 0;
    PageFlow flow_;
    Report report_;
};

// A report whose pages are made when first asked for. The bands are given
// by their heights, which fix every page break at once; a page's bands are
// made only with the page. Laid out whole, it is the report BandWriter
// makes of the same bands.
class PagedReport {
public:
    // The band of an index, of the height it was given.
    using MakeBand = std::function<Band(std::size_t index)>;
    PagedReport(const QString &title, const PageSetup &setup, BandWriter::PageBand header, BandWriter::PageBand footer,
                const std::vector<double> &heights, MakeBand make);
    // A report laid out already.
    explicit PagedReport(Report whole);

    const QString &title() const { return report_.title; }
    QSizeF paper() const { return report_.paper; }
    std::size_t pageCount() const { return report_.pages.size(); }
    const Page &page(std::size_t index);
    // Every page made: for the printer and the PDF.
    const Report &whole();
    Report release() &&;

private:
    Report report_;
    std::vector<bool> made_;
    PageSetup setup_;
    BandWriter::PageBand header_, footer_;
    double footerHeight_ = 0;
    std::vector<std::size_t> firstBand_;  // of each page, and the count of bands at the end
    std::vector<double> bandTop_;
    MakeBand make_;
};

}  // namespace printing
