/*
 * Paints the page model with a QPainter, turning millimetres into device dots by a single factor.
 * paintPage builds a new PagePainter for each page and hands it the items in stored order, so
 * later items cover earlier ones. paintReport opens the painter on a device and breaks the pages;
 * writePdf sets up a PDF device first and passes it to paintReport.
 */
#include "render.h"

#include "fonts.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace printing {

namespace {

// Remembers the font and pen it set last and skips setting equal ones again. This holds only while
// nothing else changes them on the same painter.
class PagePainter {
public:
    PagePainter(QPainter &painter, double dotsPerMm) : painter_(painter), scale_(dotsPerMm) {}

    QRectF toDevice(const QRectF &mm) const
    {
        return QRectF(mm.x() * scale_, mm.y() * scale_, mm.width() * scale_, mm.height() * scale_);
    }

    void paint(const Item &item)
    {
        switch (item.kind) {
        case ItemKind::Text: text(item); break;
        case ItemKind::Line: line(item); break;
        case ItemKind::Rect: rect(item); break;
        case ItemKind::Image:
            if (!item.image.isNull())
                painter_.drawImage(toDevice(item.box), item.image);
            break;
        }
    }

private:
    void text(const Item &item)
    {
        if (item.text.isEmpty())
            return;
        // The flag is needed besides the comparison: a first item whose font equals a default
        // FontStyle would otherwise be drawn in the painter's own font.
        if (!fontSet_ || !(item.font == font_)) {
            font_ = item.font;
            fontSet_ = true;
            painter_.setFont(paintFont(font_));
        }
        usePen(QPen(item.colour));
        const int flags =
            static_cast<int>(item.align) | Qt::AlignTop | (item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
        painter_.drawText(toDevice(item.box), flags, item.text);
    }

    void line(const Item &item)
    {
        QPen pen(item.colour, item.penMm * scale_, item.pen);
        usePen(pen);
        painter_.drawLine(QPointF(item.box.left() * scale_, item.box.top() * scale_),
                          QPointF(item.box.right() * scale_, item.box.bottom() * scale_));
    }

    void rect(const Item &item)
    {
        if (item.fill.isValid())
            painter_.fillRect(toDevice(item.box), item.fill);
        // The outline follows the fill so that it stays visible on top, and the empty brush keeps
        // drawRect from filling the box again.
        if (item.pen != Qt::NoPen) {
            usePen(QPen(item.colour, item.penMm * scale_, item.pen));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRect(toDevice(item.box));
        }
    }

    void usePen(const QPen &pen)
    {
        if (penSet_ && pen == pen_)
            return;
        pen_ = pen;
        penSet_ = true;
        painter_.setPen(pen);
    }

    QPainter &painter_;
    double scale_;
    FontStyle font_;
    bool fontSet_ = false;
    QPen pen_;
    bool penSet_ = false;
};

}  // namespace

void paintPage(QPainter &painter, const Page &page, double dotsPerMm)
{
    PagePainter p(painter, dotsPerMm);
    for (const Item &item : page.items)
        p.paint(item);
}

void paintReport(const Report &report, QPagedPaintDevice &device)
{
    QPainter painter(&device);
    // At 1200 dots per inch this is 1200 / 25.4, about 47.24 dots per millimetre, used for both
    // axes.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        // A paged device already stands on its first page, so breaks go only between pages.
        if (i > 0)
            device.newPage();
        paintPage(painter, report.pages[i], dotsPerMm);
    }
}

QString writePdf(const Report &report, const QString &path)
{
    {
        // Opening for writing creates the file or empties an existing one, and gives a readable
        // reason when the path can't be written. The block closes the probe before the writer
        // opens the same path.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return probe.errorString();
    }
    QPdfWriter writer(path);
    writer.setTitle(report.title);
    writer.setCreator(kProductLine);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(report.paper, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    paintReport(report, writer);
    return {};
}

}  // namespace printing
