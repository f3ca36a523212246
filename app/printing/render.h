// The one renderer of the page model: the preview, a printer and a PDF file
// are all painted by it, so they show the same pages.
#pragma once

#include "pagemodel.h"

class QPainter;
class QPagedPaintDevice;

namespace printing {

// Paints one page with the painter's origin at the paper's top left corner.
void paintPage(QPainter &painter, const Page &page, double dotsPerMm);

// Every page onto a device already set to the report's paper with no
// margins (a printer with full-page painting, a PDF writer).
void paintReport(const Report &report, QPagedPaintDevice &device);

// Saves the report as a PDF with its fonts embedded. Empty when saved,
// otherwise why not.
QString writePdf(const Report &report, const QString &path);

}  // namespace printing
