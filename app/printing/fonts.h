// The Windows fonts of the report layouts on this platform: free fonts of
// the same metrics, so that texts fill the boxes they were drawn for.
// Tahoma is Wine's metric-compatible Tahoma (fonts-wine), Arial is
// Liberation Sans and Courier New Liberation Mono (fonts-liberation2).
#pragma once

#include "pagemodel.h"

#include <QFont>
#include <QSizeF>
#include <QString>

namespace printing {

// The installed family standing in for a family of the layouts; other
// families are taken as they are. Needs a QGuiApplication.
QString installedFamily(const QString &family);

// The font to paint with; sizes in points of the device painted on.
QFont paintFont(const FontStyle &style);

// Measures at print resolution, in millimetres.
double lineHeightMm(const FontStyle &style);
double ascentMm(const FontStyle &style);
double textWidthMm(const QString &text, const FontStyle &style);
// No text is wider than its length times this.
double widestCharacterMm(const FontStyle &style);
// The size of a text wrapped at blanks into lines of the width, as the
// renderer lays it out; the width is that of its widest line.
QSizeF wrappedSizeMm(const QString &text, const FontStyle &style, double width);

}  // namespace printing
