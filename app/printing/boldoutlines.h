// Wine's Tahoma Bold (fonts-wine) carries the advances of Tahoma Bold but
// the outlines of the regular face, so its text prints thin and widely
// spaced. This rebuilds such a face with bold strokes: every outline grown
// by a stroke width, centred in its own advance, the metrics kept.
#pragma once

#include <QByteArray>
#include <QString>

namespace printing {

// The TrueType font with every glyph's strokes widened by xEm (and
// yEm upwards) of the em, as a simple glyph without hinting. Advances,
// character map, names and kerning are kept. Empty with why not set.
QByteArray widenStrokes(const QByteArray &font, double xEm, double yEm, QString *why);

}  // namespace printing
