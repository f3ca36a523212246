#include "fonts.h"

#include "boldoutlines.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>

#include <deque>
#include <utility>
#include <vector>

namespace printing {

namespace {

// Wine keeps its fonts out of fontconfig's folders; the program loads them.
const char *const kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";
const char *const kWineTahomaBold = "/usr/share/wine/fonts/tahomabd.ttf";

// Tahoma Bold's strokes are about seven hundredths of an em wider than the
// regular face's, which is what its advances add to each glyph.
constexpr double kBoldStrokeEm = 0.07;
constexpr double kBoldRiseEm = 0.02;

void loadTahomaBold()
{
    QFile file(QString::fromLatin1(kWineTahomaBold));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray thin = file.readAll();
    QString why;
    const QByteArray bold = widenStrokes(thin, kBoldStrokeEm, kBoldRiseEm, &why);
    if (bold.isEmpty()) {
        qWarning("Tahoma Bold prints with thin strokes: %s", qPrintable(why));
        QFontDatabase::addApplicationFontFromData(thin);
        return;
    }
    QFontDatabase::addApplicationFontFromData(bold);
}

bool loadTahoma()
{
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return true;
    if (QFile::exists(QString::fromLatin1(kWineTahoma)))
        QFontDatabase::addApplicationFont(QString::fromLatin1(kWineTahoma));
    loadTahomaBold();
    return QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
}

// A device of the printer's resolution, so that measures match what is printed.
constexpr int kMeasureDpi = 1200;
const QImage &measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

constexpr double kMmPerDot = 25.4 / kMeasureDpi;

}  // namespace

QString installedFamily(const QString &family)
{
    if (family.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0) {
        static const bool tahoma = loadTahoma();
        // Without Wine's Tahoma, the closest sans of the Debian fonts.
        return tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans");
    }
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return family;
}

QFont paintFont(const FontStyle &style)
{
    QFont font(installedFamily(style.family));
    font.setPointSizeF(style.points);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // As the layouts were drawn: no ligatures ("fi" stays two letters, also
    // in a PDF's text) and no kerning.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    return font;
}

namespace {

// Every text item asks; the reports use a handful of fonts.
const QFontMetricsF &metricsOf(const FontStyle &style)
{
    static std::deque<std::pair<FontStyle, QFontMetricsF>> cache;  // keeps its entries in place
    for (const auto &[known, metrics] : cache)
        if (known == style)
            return metrics;
    cache.emplace_back(style, QFontMetricsF(paintFont(style), &measureDevice()));
    return cache.back().second;
}

}  // namespace

double lineHeightMm(const FontStyle &style)
{
    return metricsOf(style).height() * kMmPerDot;
}

double ascentMm(const FontStyle &style)
{
    return metricsOf(style).ascent() * kMmPerDot;
}

double textWidthMm(const QString &text, const FontStyle &style)
{
    return metricsOf(style).horizontalAdvance(text) * kMmPerDot;
}

double widestCharacterMm(const FontStyle &style)
{
    return metricsOf(style).maxWidth() * kMmPerDot;
}

QSizeF wrappedSizeMm(const QString &text, const FontStyle &style, double width)
{
    const QRectF bounds = metricsOf(style).boundingRect(QRectF(0, 0, width / kMmPerDot, 1e7),
                                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return bounds.size() * kMmPerDot;
}

}  // namespace printing
