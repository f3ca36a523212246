/*
 * Lays out a plain list of selected vouchers, closed by their sums. documentListPages takes the
 * rows over, runs through them once for shading, sums and band heights, and gives PagedReport
 * callbacks that draw a header, a footer or one band when a page needs it. The callbacks share one
 * List, already complete when they receive it. documentListReport goes the same way and releases
 * the result as a whole Report. The heights are computed before anything is drawn, so measuring
 * and drawing must use the same font and text width.
 */
#include "documentlist.h"

#include "listbands.h"
#include "numberformat.h"

#include <algorithm>
#include <memory>

namespace printing {

namespace {

const FontStyle kTahoma{QStringLiteral("Tahoma"), 10, false, false};

// The captions' left edges repeat the numbers rowBand uses (0, 17.2, 45.0, 66.1), so a column has
// to be moved in both places.
Band pageHeader(const QString &title, int page, double width)
{
    Band band;
    band.height = 25.9;
    auto &items = band.items;
    items.push_back(
        leftText(QStringLiteral("programHeading"), QStringLiteral("Varnel05 - POKLADNA"), kTahoma, 0, 0, 100));
    items.push_back(pageNumber(page, kTahoma, width));
    items.push_back(centredText(QStringLiteral("title"), title, withSize(kTahoma, 15, true), 9.3, width));
    const FontStyle small = withSize(kTahoma, 8);
    const auto column = [&](const char *name, const QString &text, double left, double w) {
        items.push_back(leftText(QString::fromLatin1(name), text, small, left, 21.2, w));
    };
    column("titleCislo", QStringLiteral("číslo"), 0, 17.2);
    column("titleVystaveno", QStringLiteral("vystaveno"), 17.2, 27.8);
    column("titleDatum", QStringLiteral("datum"), 45.0, 21.1);
    column("titleText", QStringLiteral("text"), 66.1, 60.9);
    items.push_back(rightText(QStringLiteral("titlePV"), QStringLiteral("P/V"), small, 165.9, 21.2, 150));
    column("titleKc", QStringLiteral("Kč"), 182.6, width - 182.6);
    items.push_back(horizontalLine(QStringLiteral("headerRule"), 0, width, 23.0 + kRuleDrop));
    return band;
}

// The text column ends where the order number begins.
constexpr double kTextWidth = 127.0 - 0.5 - 66.1;

// Text of 3.4 mm or less gives the minimum of 4.0; text of 6.8 mm gives 7.4, the 0.6 keeping it
// off the next row.
double rowHeight(double textHeight)
{
    return std::max(4.0, textHeight + 0.6);
}

// Draws one voucher on a single line, where only the text may wrap and make the row taller. The
// text ends at 126.5, half a millimetre before poradovec starts at 127.0.
Band rowBand(const SelectionRow &row, bool shaded)
{
    Band band;
    band.height = 4.0;
    if (shaded)
        band.background = kShade;
    const FontStyle font = withSize(kTahoma, 8);
    auto &items = band.items;
    items.push_back(leftText(QStringLiteral("pokdoklad"), row.pokdoklad, font, 0, 0, 17.2));
    items.push_back(leftText(QStringLiteral("datum"), formatStamp(row.datum, QStringLiteral("dd.MM.yyyy hh:mm")), font,
                             17.2, 0, 27.8));
    items.push_back(
        leftText(QStringLiteral("zedne"), formatStamp(row.zedne, QStringLiteral("dd.MM.yyyy")), font, 45.0, 0, 16.1));
    double textHeight = 0;
    items.push_back(columnText(QStringLiteral("text"), row.text, font, 66.1, 0, kTextWidth, &textHeight));
    // Must follow columnText, which sets textHeight, and must match the height documentListPages
    // worked out for this row.
    band.height = rowHeight(textHeight);
    items.push_back(leftText(QStringLiteral("poradovec"), row.poradovec, font, 127.0, 0, 17.5));
    items.push_back(rightText(QStringLiteral("pohyb"), row.pohyb, font, 166.7, 0, 144.5));
    // The amount may use the space from the right edge of pohyb, 166.7 plus the gap, up to 187.0.
    // It prints as stored, with pohyb beside it to tell the direction.
    items.push_back(rightText(QStringLiteral("amount"), formatPattern(row.kc, kRowPattern), withSize(font, 8, true),
                              187.0, 0, 166.7 + kColumnGap));
    return band;
}

// Its height does not depend on the sums, so documentListPages can build it once merely to learn
// how much room it takes.
Band summaryBand(const RunSums &sums)
{
    Band band;
    band.height = 15.9;
    auto &items = band.items;
    const FontStyle bold = withSize(kTahoma, 10, true);
    const auto sum = [&](const char *name, double value, const QString &pattern, const FontStyle &font, double right,
                         double top) {
        items.push_back(rightText(QString::fromLatin1(name), formatPattern(value, pattern), font, right, top, 110));
    };
    items.push_back(
        leftText(QStringLiteral("sumCaption"), QStringLiteral("CELKEM ZA VYBRANÉ DOKLADY"), bold, 5.3, 1.3, 100));
    sum("difference", sums.difference, kVoucherPattern, bold, 186.5, 1.3);
    items.push_back(
        leftText(QStringLiteral("receiptsCaption"), QStringLiteral("celkem příjmy"), kTahoma, 5.3, 5.3, 100));
    sum("receipts", sums.receipts, kSumPattern, kTahoma, 187.1, 5.3);
    items.push_back(
        leftText(QStringLiteral("expendituresCaption"), QStringLiteral("celkem výdaje"), kTahoma, 5.3, 9.3, 100));
    sum("expenditures", sums.expenditures, kSumPattern, kTahoma, 187.1, 9.3);
    return band;
}

// The year is cut to two digits and padded with a zero: 2024 gives "24" and 2005 gives "05", not
// "5".
QString shortDate(const QDate &d)
{
    return QStringLiteral("%1. %2. %3").arg(d.day()).arg(d.month()).arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Joins the parts with spaces and puts no dash between the ends of the period: "1. 3. 24 07:00:00
// 31. 3. 24 17:00:00" by entry time, the two dates alone by document date.
QString documentListTitle(const SelectionPeriod &s)
{
    const QString time = QStringLiteral("hh:mm:ss");
    QString title = QStringLiteral("TISK DOKLADŮ : ");
    title += QLatin1Char(' ') + shortDate(s.period.from);
    if (!s.byDocumentDate)
        title += QLatin1Char(' ') + s.period.timeFrom.toString(time);
    title += QLatin1Char(' ') + shortDate(s.period.to);
    if (!s.byDocumentDate)
        title += QLatin1Char(' ') + s.period.timeTo.toString(time);
    return title;
}

Report documentListReport(const QString &title, const std::vector<SelectionRow> &rows)
{
    return std::move(documentListPages(title, rows)).release();
}

PagedReport documentListPages(const QString &title, std::vector<SelectionRow> rows)
{
    struct List {
        QString title;
        std::vector<SelectionRow> rows;
        std::vector<bool> shaded;
        RunSums sums;
    };
    // Empties the rows parameter, so the code below reads list->rows. The shared pointer keeps the
    // data alive for as long as a callback holds it.
    auto list = std::make_shared<List>(List{title, std::move(rows), {}, {}});
    const PageSetup page = listPage();
    const double width = page.bandWidth();
    std::vector<double> heights;
    // With no rows the heights stay empty, without even the summary, and so no page comes out; the
    // cash book differs here and adds its summary regardless.
    if (!list->rows.empty()) {
        heights.reserve(list->rows.size() + 1);
        // Has to stay the same 8 point Tahoma as in rowBand, or the text would wrap differently
        // from what was measured.
        const FontStyle font = withSize(kTahoma, 8);
        for (const SelectionRow &row : list->rows) {
            // add returns the shading for this row while it adds to the sums, so call it once per
            // row and in order.
            list->shaded.push_back(list->sums.add(row.pohyb, row.kc));
            heights.push_back(rowHeight(columnTextHeight(row.text, font, kTextWidth)));
        }
        heights.push_back(summaryBand(list->sums).height);
    }
    return PagedReport(
        title, page, [list, width](int n) { return pageHeader(list->title, n, width); },
        [width](int) { return listFooter(kTahoma, width); }, heights,
        [list](std::size_t i) {
            // Bands 0 to rows.size() - 1 are vouchers and the one after them is the summary, in
            // step with heights. The sums are final by now, whichever page is asked for first.
            if (i == list->rows.size())
                return summaryBand(list->sums);
            return rowBand(list->rows[i], list->shaded[i]);
        });
}

}  // namespace printing
