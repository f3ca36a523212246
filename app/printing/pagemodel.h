// The page model of a printed report: pages of positioned items in
// millimetres from the paper's top left corner. Reports build it from data
// alone; one renderer paints it onto the preview, a printer or a PDF.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace printing {

// A font as the report names it (the Windows family the layout was drawn
// with); fonts.h maps it onto an installed font of the same metrics.
struct FontStyle {
    QString family = QStringLiteral("Tahoma");
    double points = 10;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const FontStyle &, const FontStyle &) = default;
};

enum class ItemKind { Text, Line, Rect, Image };

struct Item {
    ItemKind kind = ItemKind::Text;
    QString name;  // the component it stands for, e.g. "title"
    QRectF box;    // mm; a line runs from its top left to its bottom right
    QString text;
    FontStyle font;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;          // otherwise one line, cut at the box
    QColor colour = Qt::black;  // text, line
    QColor fill;                // rectangle background; invalid: none
    Qt::PenStyle pen = Qt::SolidLine;
    double penMm = 0.2;
    QImage image;
};

struct Page {
    std::vector<Item> items;
};

// The product as the reports and their PDF files name it.
inline const QString kProductLine = QStringLiteral("Varnel05 - pokladna");

struct Report {
    QString title;  // the print job's name
    QSizeF paper{210, 297};
    std::vector<Page> pages;

    // The first item of the name on a page; null when it is not printed there.
    const Item *find(std::size_t page, const QString &name) const;
    // Every item of the name on a page, top to bottom as added.
    std::vector<const Item *> findAll(std::size_t page, const QString &name) const;
};

}  // namespace printing
