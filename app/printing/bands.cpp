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
    : setup_(setup), header_(std::move(header)), footer_(std::move(footer)), pageItems_(std::move(pageItems))
{
    if (footer_)
        footerHeight_ = footer_(1).height;
}

void BandWriter::startPage()
{
    report_.pages.emplace_back();
    Page &page = report_.pages.back();
    const int number = static_cast<int>(report_.pages.size());
    page.items = pageItems_;
    y_ = setup_.top;
    bandsOnPage_ = 0;
    if (header_) {
        const Band band = header_(number);
        place(band, y_);
        y_ += band.height;
    }
    if (footer_)
        place(footer_(number), setup_.paper.height() - setup_.bottom - footerHeight_);
}

void BandWriter::add(const Band &band)
{
    const double limit = setup_.paper.height() - setup_.bottom - footerHeight_;
    // A band taller than a whole page still goes on a page of its own.
    if (report_.pages.empty() || (y_ + band.height > limit + 1e-9 && bandsOnPage_ > 0))
        startPage();
    place(band, y_);
    y_ += band.height;
    ++bandsOnPage_;
}

void BandWriter::place(const Band &band, double y)
{
    std::vector<Item> &items = report_.pages.back().items;
    const QPointF offset(setup_.left, y);
    if (band.background.isValid()) {
        Item fill;
        fill.kind = ItemKind::Rect;
        fill.box = QRectF(offset, QSizeF(setup_.bandWidth(), band.height));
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

}  // namespace printing
