/*
 * Builds text and line items in millimetres and lays them out on pages in bands. Texts are shrunk
 * to their box when their item is made, so the page layout deals with band heights alone.
 * BandWriter places each band as add() receives it; PagedReport runs the same PageFlow over the
 * heights first and fills a page only when page() asks for it. Both measure the footer once, as
 * for page 1, so a footer must have that height on every page.
 */
#include "bands.h"

#include "fonts.h"

#include <algorithm>
#include <cmath>

namespace printing {

namespace {

// Below this a printed text is no longer read reliably.
constexpr double kSmallestPoints = 4;

}  // namespace

FontStyle fittingFont(const QString &text, const FontStyle &font, double width)
{
    // Most texts are short for their box; those need no measuring.
    if (static_cast<double>(text.size()) * widestCharacterMm(font) <= width)
        return font;
    const double needed = textWidthMm(text, font);
    if (needed <= width)
        return font;
    FontStyle smaller = font;
    // Width grows nearly in step with the size, so the first guess is scaled and cut down to a
    // tenth: 10 points, a text of 50 mm and a box of 40 mm give 8.0. The loop goes on to 7.9 and
    // 7.8 while the text is too wide. At kSmallestPoints it stops, even if the text is still wider
    // than the box.
    smaller.points = std::max(kSmallestPoints, std::floor(font.points * width / needed * 10) / 10);
    while (smaller.points > kSmallestPoints && textWidthMm(text, smaller) > width)
        smaller.points = std::round(smaller.points * 10 - 1) / 10;
    return smaller;
}

Item leftText(const QString &name, const QString &text, const FontStyle &font, double left, double top, double width)
{
    Item item;
    item.name = name;
    item.text = text;
    item.font = fittingFont(text, font, width);
    // A smaller size keeps the baseline of the row.
    item.box = QRectF(left, top + ascentMm(font) - ascentMm(item.font), width, lineHeightMm(item.font));
    return item;
}

Item rightText(const QString &name, const QString &text, const FontStyle &font, double right, double top, double left)
{
    Item item = leftText(name, text, font, left, top, right - left);
    item.align = Qt::AlignRight;
    return item;
}

Item centredText(const QString &name, const QString &text, const FontStyle &font, double top, double bandWidth)
{
    Item item = leftText(name, text, font, 0, top, bandWidth);
    item.align = Qt::AlignHCenter;
    return item;
}

Item wrappedText(const QString &name, const QString &text, const FontStyle &font, const QRectF &box,
                 Qt::Alignment align)
{
    Item item;
    item.name = name;
    item.text = text;
    item.font = font;
    item.box = box;
    item.align = align;
    item.wrap = true;
    // A word longer than a line also makes the text too wide.
    const auto fits = [&] {
        const QSizeF size = wrappedSizeMm(text, item.font, box.width());
        return size.height() <= box.height() + 1e-6 && size.width() <= box.width() + 1e-6;
    };
    // Goes down a quarter point at a time, 10 to 9.75 to 9.5, measuring the wrapped text anew. At
    // kSmallestPoints the item is returned even if the text still does not fit.
    while (item.font.points > kSmallestPoints && !fits())
        item.font.points = std::max(kSmallestPoints, std::round(item.font.points * 4 - 1) / 4);
    return item;
}

Item horizontalLine(const QString &name, double left, double right, double top, QColor colour, Qt::PenStyle pen)
{
    Item item;
    item.kind = ItemKind::Line;
    item.name = name;
    item.box = QRectF(QPointF(left, top), QPointF(right, top));
    item.colour = colour;
    item.pen = pen;
    return item;
}

BandWriter::BandWriter(PageSetup setup, PageBand header, PageBand footer, std::vector<Item> pageItems)
    : setup_(setup), header_(std::move(header)), footer_(std::move(footer)), pageItems_(std::move(pageItems)),
      footerHeight_(footer_ ? footer_(1).height : 0), flow_(setup_, footerHeight_)
{
}

void BandWriter::startPage()
{
    report_.pages.emplace_back();
    Page &page = report_.pages.back();
    const int number = static_cast<int>(report_.pages.size());
    page.items = pageItems_;
    if (header_) {
        const Band band = header_(number);
        placeBand(page.items, band, setup_.left, setup_.top, setup_.bandWidth());
        flow_.newPage(band.height);
    } else {
        flow_.newPage(0);
    }
    if (footer_)
        placeBand(page.items, footer_(number), setup_.left, setup_.paper.height() - setup_.bottom - footerHeight_,
                  setup_.bandWidth());
}

void BandWriter::add(const Band &band)
{
    // True also while there is no page yet, so pages.back() below has a page to return.
    if (flow_.needsPage(band.height))
        startPage();
    placeBand(report_.pages.back().items, band, setup_.left, flow_.place(band.height), setup_.bandWidth());
}

void placeBand(std::vector<Item> &items, const Band &band, double left, double y, double width)
{
    const QPointF offset(left, y);
    if (band.background.isValid()) {
        Item fill;
        fill.kind = ItemKind::Rect;
        fill.box = QRectF(offset, QSizeF(width, band.height));
        fill.fill = band.background;
        fill.pen = Qt::NoPen;
        items.push_back(std::move(fill));
    }
    for (const Item &item : band.items) {
        items.push_back(item);
        items.back().box.translate(offset);
    }
}

Report BandWriter::finish(const QString &title)
{
    report_.title = title;
    report_.paper = setup_.paper;
    Report done = std::move(report_);
    report_ = Report{};
    return done;
}

// Fixes the page breaks without making a band. With a top of 10 mm, a limit of 287 mm, no header
// and three bands of 100 mm, the tops are 10, 110 and 10 again, as 210 + 100 passes the limit;
// firstBand_ becomes 0, 2 and the closing 3. header_ is called here for its height and again in
// page() for its items, so both calls must give the same height.
PagedReport::PagedReport(const QString &title, const PageSetup &setup, BandWriter::PageBand header,
                         BandWriter::PageBand footer, const std::vector<double> &heights, MakeBand make)
    : setup_(setup), header_(std::move(header)), footer_(std::move(footer)),
      footerHeight_(footer_ ? footer_(1).height : 0), make_(std::move(make))
{
    report_.title = title;
    report_.paper = setup.paper;
    PageFlow flow(setup_, footerHeight_);
    bandTop_.reserve(heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (flow.needsPage(heights[i])) {
            flow.newPage(header_ ? header_(flow.pages() + 1).height : 0);
            firstBand_.push_back(i);
        }
        bandTop_.push_back(flow.place(heights[i]));
    }
    report_.pages.resize(firstBand_.size());
    made_.assign(firstBand_.size(), false);
    firstBand_.push_back(heights.size());
}

// Each page counts as made, so page() returns it as it is and never calls the empty make_.
PagedReport::PagedReport(Report whole) : report_(std::move(whole)), made_(report_.pages.size(), true) {}

// index must be below pageCount(). The first call fills the page and later ones return it
// unchanged. make_ must give a band the height announced for it, since bandTop_ is already fixed.
const Page &PagedReport::page(std::size_t index)
{
    if (made_[index])
        return report_.pages[index];
    std::vector<Item> &items = report_.pages[index].items;
    const int number = static_cast<int>(index) + 1;
    if (header_)
        placeBand(items, header_(number), setup_.left, setup_.top, setup_.bandWidth());
    if (footer_)
        placeBand(items, footer_(number), setup_.left, setup_.paper.height() - setup_.bottom - footerHeight_,
                  setup_.bandWidth());
    for (std::size_t band = firstBand_[index]; band < firstBand_[index + 1]; ++band)
        placeBand(items, make_(band), setup_.left, bandTop_[band], setup_.bandWidth());
    made_[index] = true;
    return report_.pages[index];
}

const Report &PagedReport::whole()
{
    for (std::size_t i = 0; i < report_.pages.size(); ++i)
        page(i);
    return report_;
}

// The pages not yet asked for are made first, then the report is moved out, which leaves this
// object spent.
Report PagedReport::release() &&
{
    whole();
    return std::move(report_);
}

}  // namespace printing
