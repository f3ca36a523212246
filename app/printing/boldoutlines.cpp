/*
 * Makes a bolder TrueType font by moving the outlines themselves and returns it as a new font
 * file. widenStrokes splits the file into its tables, has FreeType load each glyph in font units,
 * moves the points with widen and encodes the result with simpleGlyph. The tables that depend on
 * the outlines are rebuilt or corrected, those for hinting are dropped, and writeFont joins the
 * rest with new checksums. Glyph numbers and advance widths stay as they were.
 */
#include "boldoutlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace printing {

namespace {

// Reading outside the data gives 0, so a caller may read first and check the size afterwards, as
// readTables does.
quint16 u16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + at;
    return static_cast<quint16>(p[0] << 8 | p[1]);
}

quint32 u32(const QByteArray &data, qsizetype at)
{
    return static_cast<quint32>(u16(data, at)) << 16 | u16(data, at + 2);
}

// Writes without a bounds check, so the caller must have made sure of the size. A negative value
// keeps its two's complement: -2 is stored as FF FE.
void put16(QByteArray &data, qsizetype at, int value)
{
    data[at] = static_cast<char>((value >> 8) & 0xFF);
    data[at + 1] = static_cast<char>(value & 0xFF);
}

void put32(QByteArray &data, qsizetype at, quint32 value)
{
    put16(data, at, static_cast<int>(value >> 16));
    put16(data, at + 2, static_cast<int>(value & 0xFFFF));
}

void append16(QByteArray &data, int value)
{
    data.append(static_cast<char>((value >> 8) & 0xFF));
    data.append(static_cast<char>(value & 0xFF));
}

void append32(QByteArray &data, quint32 value)
{
    append16(data, static_cast<int>(value >> 16));
    append16(data, static_cast<int>(value & 0xFFFF));
}

quint32 checksum(const QByteArray &data)
{
    // Words of four bytes; a short tail counts as padded with zeros.
    QByteArray padded = data;
    while (padded.size() % 4)
        padded.append('\0');
    quint32 sum = 0;
    for (qsizetype at = 0; at < padded.size(); at += 4)
        sum += u32(padded, at);
    return sum;
}

// The tables of a TrueType file by tag.
std::map<QByteArray, QByteArray> readTables(const QByteArray &font)
{
    std::map<QByteArray, QByteArray> tables;
    const int count = u16(font, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 12 + 16 * i;
        const quint32 offset = u32(font, entry + 8), length = u32(font, entry + 12);
        // One entry pointing outside the file empties the whole result, and widenStrokes then
        // finds its first required table missing.
        if (entry + 16 > font.size() || qsizetype(offset) + qsizetype(length) > font.size())
            return {};
        tables[font.mid(entry, 4)] = font.mid(offset, length);
    }
    return tables;
}

QByteArray writeFont(const std::map<QByteArray, QByteArray> &tables)
{
    const int count = static_cast<int>(tables.size());
    // The directory's search fields: with 10 tables power ends at 8 and log at 3, so 128, 3 and
    // 160 - 128 = 32 are written.
    int power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray font;
    append32(font, 0x00010000);
    append16(font, count);
    append16(font, power * 16);
    append16(font, log);
    append16(font, count * 16 - power * 16);
    qsizetype offset = 12 + 16 * count;
    QByteArray body;
    qsizetype headAt = -1;
    // The map hands the tags out in ascending order, which the directory needs for binary search.
    // Offsets count from the start of the file; the length leaves out the padding that brings the
    // next table to a multiple of four.
    for (const auto &[tag, data] : tables) {
        font.append(tag);
        append32(font, checksum(data));
        append32(font, static_cast<quint32>(offset + body.size()));
        append32(font, static_cast<quint32>(data.size()));
        if (tag == "head")
            headAt = offset + body.size();
        body.append(data);
        while (body.size() % 4)
            body.append('\0');
    }
    font.append(body);
    // The whole file, this field included, must sum to 0xB1B0AFBA. That works only if the field
    // was zero while summing, so widenStrokes clears it beforehand.
    if (headAt >= 0)
        put32(font, headAt + 8, 0xB1B0AFBAu - checksum(font));
    return font;
}

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    ~FreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

struct FreeTypeFace {
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        if (face)
            FT_Done_Face(face);
    }
};

struct Glyph {
    QByteArray data;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int points = 0, contours = 0;
};

// One outline as a simple glyph: every coordinate a 16-bit step, no hints.
Glyph simpleGlyph(const FT_Outline &outline)
{
    Glyph g;
    if (outline.n_contours <= 0 || outline.n_points <= 0)
        return g;
    g.points = outline.n_points;
    g.contours = outline.n_contours;
    g.xMin = g.xMax = static_cast<int>(outline.points[0].x);
    g.yMin = g.yMax = static_cast<int>(outline.points[0].y);
    for (int i = 0; i < outline.n_points; ++i) {
        g.xMin = std::min(g.xMin, static_cast<int>(outline.points[i].x));
        g.xMax = std::max(g.xMax, static_cast<int>(outline.points[i].x));
        g.yMin = std::min(g.yMin, static_cast<int>(outline.points[i].y));
        g.yMax = std::max(g.yMax, static_cast<int>(outline.points[i].y));
    }
    QByteArray &d = g.data;
    append16(d, outline.n_contours);
    append16(d, g.xMin);
    append16(d, g.yMin);
    append16(d, g.xMax);
    append16(d, g.yMax);
    for (int c = 0; c < outline.n_contours; ++c)
        append16(d, outline.contours[c]);
    append16(d, 0);  // no instructions
    // Only the on-curve bit is ever set. With the others clear each coordinate is a signed 16-bit
    // difference from the point before: x of 100, 250 and 180 is stored as 100, 150 and -70.
    for (int i = 0; i < outline.n_points; ++i)
        d.append(static_cast<char>(FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON ? 1 : 0));
    long previous = 0;
    for (int i = 0; i < outline.n_points; ++i) {
        append16(d, static_cast<int>(outline.points[i].x - previous));
        previous = outline.points[i].x;
    }
    previous = 0;
    for (int i = 0; i < outline.n_points; ++i) {
        append16(d, static_cast<int>(outline.points[i].y - previous));
        previous = outline.points[i].y;
    }
    while (d.size() % 4)
        d.append('\0');
    return g;
}

// Moves every point of the outline outwards, along the bisector of its two
// edges, by half the strength on each side: each stroke grows by the whole
// strength, centred where it was, the baseline kept.
void widen(FT_Outline &outline, double xStrength, double yStrength)
{
    if (outline.n_points <= 0)
        return;
    const FT_Orientation orientation = FT_Outline_Get_Orientation(&outline);
    if (orientation == FT_ORIENTATION_NONE)
        return;
    const double side = orientation == FT_ORIENTATION_TRUETYPE ? 1 : -1;
    // The neighbours must be read at their old places, so the new ones are gathered in a copy.
    std::vector<FT_Vector> moved(outline.points, outline.points + outline.n_points);
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        const int count = last - first + 1;
        const auto at = [&](int i) { return outline.points[first + ((i % count) + count) % count]; };
        const auto same = [](FT_Vector a, FT_Vector b) { return a.x == b.x && a.y == b.y; };
        for (int i = 0; i < count && count > 2; ++i) {
            const FT_Vector p = at(i);
            // Points lying on p are passed over, since an edge of length zero has no direction and
            // would divide by zero below. If the whole contour is one spot, it is not moved.
            int back = 1, ahead = 1;
            while (back < count && same(at(i - back), p))
                ++back;
            while (ahead < count && same(at(i + ahead), p))
                ++ahead;
            if (back >= count || ahead >= count)
                continue;
            const FT_Vector a = at(i - back), b = at(i + ahead);
            double inX = double(p.x - a.x), inY = double(p.y - a.y);
            double outX = double(b.x - p.x), outY = double(b.y - p.y);
            const double inLength = std::hypot(inX, inY), outLength = std::hypot(outX, outY);
            inX /= inLength;
            inY /= inLength;
            outX /= outLength;
            outY /= outLength;
            // The outward normal of each edge; the outer contour of a
            // TrueType glyph runs clockwise.
            const double n1x = -inY * side, n1y = inX * side;
            const double n2x = -outY * side, n2y = outX * side;
            // The miter, no longer than twice the half stroke at sharp turns.
            const double cosine = n1x * n2x + n1y * n2y;
            // On a straight run cosine is 1 and scale 0.5, so the move is one normal; at a right
            // angle they are 0 and 1, and the corner moves by both normals.
            const double scale = 1 / std::max(1 + cosine, 0.5);
            const double mx = (n1x + n2x) * scale, my = (n1y + n2y) * scale;
            moved[std::size_t(first + i)].x = p.x + std::lround(mx * xStrength / 2);
            // The extra half of yStrength lifts the whole outline: with a strength of 40 a bottom
            // edge moves by -20 + 20 = 0 and a top edge by 20 + 20 = 40.
            moved[std::size_t(first + i)].y = p.y + std::lround(my * yStrength / 2 + yStrength / 2);
        }
        first = last + 1;
    }
    std::copy(moved.begin(), moved.end(), outline.points);
}

}  // namespace

// Returns the new font file, or an empty array with the reason in why, which may be null. xEm and
// yEm are shares of the em: 0.02 at 2048 units per em gives 40.96, rounded to 41 units.
QByteArray widenStrokes(const QByteArray &font, double xEm, double yEm, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QByteArray();
    };
    std::map<QByteArray, QByteArray> tables = readTables(font);
    for (const char *tag : {"head", "hhea", "hmtx", "maxp", "glyf", "loca"})
        if (!tables.count(QByteArray(tag)))
            return fail(QStringLiteral("no TrueType outlines (table %1 missing)").arg(QString::fromLatin1(tag)));

    FreeTypeLibrary library;
    if (FT_Init_FreeType(&library.library) != 0)
        return fail(QStringLiteral("FreeType did not start"));
    // Declared after the library so that it is released before it. FreeType reads the font's bytes
    // in place, so font must stay unchanged while the face lives.
    FreeTypeFace face;
    if (FT_New_Memory_Face(library.library, reinterpret_cast<const FT_Byte *>(font.constData()),
                           static_cast<FT_Long>(font.size()), 0, &face.face) != 0)
        return fail(QStringLiteral("FreeType cannot read the font"));

    const int glyphs = static_cast<int>(face.face->num_glyphs);
    const int unitsPerEm = face.face->units_per_EM;
    const auto xStrength = static_cast<FT_Pos>(std::lround(xEm * unitsPerEm));
    const auto yStrength = static_cast<FT_Pos>(std::lround(yEm * unitsPerEm));

    const QByteArray &hhea = tables[QByteArrayLiteral("hhea")];
    const QByteArray &oldMetrics = tables[QByteArrayLiteral("hmtx")];
    // A count of at least 1 also proves that hhea holds 36 bytes, as u16 gives 0 past the end; the
    // writes into hhea further down rely on that.
    const int longMetrics = u16(hhea, 34);
    if (longMetrics < 1 || oldMetrics.size() < 4 * longMetrics)
        return fail(QStringLiteral("the horizontal metrics are damaged"));

    QByteArray glyf, loca, hmtx;
    Glyph bounds;
    bool anyGlyph = false;
    int maxPoints = 0, maxContours = 0, minLsb = 0, minRsb = 0, maxExtent = 0;
    for (int gid = 0; gid < glyphs; ++gid) {
        append32(loca, static_cast<quint32>(glyf.size()));
        // Glyphs past the long metrics share the last advance: with 3 long entries glyph 7 reads
        // entry 2 at byte 8.
        const int advance = u16(oldMetrics, 4 * std::min(gid, longMetrics - 1));
        Glyph g;
        // Unscaled loading gives font units, with composite glyphs resolved into one outline. A
        // glyph that fails to load or has no outline becomes blank but keeps its advance.
        if (FT_Load_Glyph(face.face, static_cast<FT_UInt>(gid), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
            face.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline &outline = face.face->glyph->outline;
            widen(outline, static_cast<double>(xStrength), static_cast<double>(yStrength));
            g = simpleGlyph(outline);
        }
        glyf.append(g.data);
        // The old advance is written back, so wider strokes do not push the following glyphs
        // along. Only the first longMetrics glyphs carry one; the rest store the side bearing
        // alone.
        if (gid < longMetrics)
            append16(hmtx, advance);
        append16(hmtx, g.data.isEmpty() ? 0 : g.xMin);
        if (g.data.isEmpty())
            continue;
        maxPoints = std::max(maxPoints, g.points);
        maxContours = std::max(maxContours, g.contours);
        // The first drawn glyph starts the extremes; starting from 0 would give a wrong minimum if
        // all values lay above it.
        if (!anyGlyph) {
            bounds = g;
            minLsb = g.xMin;
            minRsb = advance - g.xMax;
            maxExtent = g.xMax;
            anyGlyph = true;
        }
        bounds.xMin = std::min(bounds.xMin, g.xMin);
        bounds.yMin = std::min(bounds.yMin, g.yMin);
        bounds.xMax = std::max(bounds.xMax, g.xMax);
        bounds.yMax = std::max(bounds.yMax, g.yMax);
        minLsb = std::min(minLsb, g.xMin);
        minRsb = std::min(minRsb, advance - g.xMax);
        maxExtent = std::max(maxExtent, g.xMax);
    }
    append32(loca, static_cast<quint32>(glyf.size()));

    QByteArray &head = tables[QByteArrayLiteral("head")];
    if (head.size() < 54)
        return fail(QStringLiteral("the font header is damaged"));
    put32(head, 8, 0);
    put16(head, 36, bounds.xMin);
    put16(head, 38, bounds.yMin);
    put16(head, 40, bounds.xMax);
    put16(head, 42, bounds.yMax);
    put16(head, 50, 1);  // long offsets in loca

    QByteArray &newHhea = tables[QByteArrayLiteral("hhea")];
    put16(newHhea, 12, minLsb);
    put16(newHhea, 14, minRsb);
    put16(newHhea, 16, maxExtent);

    QByteArray &maxp = tables[QByteArrayLiteral("maxp")];
    // The shorter maxp version has none of these fields. Flattened composites can hold more points
    // and contours than the old limits for simple glyphs, so the limits are set anew.
    if (u32(maxp, 0) == 0x00010000 && maxp.size() >= 32) {
        put16(maxp, 6, maxPoints);
        put16(maxp, 8, maxContours);
        put16(maxp, 10, 0);  // composites are flattened
        put16(maxp, 12, 0);
        put16(maxp, 26, 0);  // no instructions
        put16(maxp, 28, 0);
        put16(maxp, 30, 0);
    }

    // Exchanged only now, because oldMetrics refers to the hmtx table in the map and the loop
    // still read from it.
    tables[QByteArrayLiteral("glyf")] = glyf;
    tables[QByteArrayLiteral("loca")] = loca;
    tables[QByteArrayLiteral("hmtx")] = hmtx;
    // Hints and device metrics of the thin outlines no longer apply.
    for (const char *tag : {"fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX", "DSIG"})
        tables.erase(QByteArray(tag));
    return writeFont(tables);
}

}  // namespace printing
