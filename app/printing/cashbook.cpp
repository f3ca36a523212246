/*
 * Builds the printed ledger of a cash desk from selected rows and two balances. cashBookBalances
 * asks the database for the sums at both ends of the period and cashBookHeading words the title;
 * both results feed cashBookPages. That runs once over the rows to fix running balances, shading,
 * sums and band heights, then gives PagedReport callbacks that draw a header, a footer or a band
 * by its number. The callbacks share one Ledger, which is complete before they are handed over.
 * Heights are worked out apart from the drawing, so the two must keep to the same formulas.
 */
#include "cashbook.h"

#include "appcommon/sqlvalues.h"
#include "listbands.h"
#include "numberformat.h"

#include <algorithm>
#include <memory>

namespace printing {

namespace {

const FontStyle kArial{QStringLiteral("Arial"), 10, false, false};
const FontStyle kTahoma{QStringLiteral("Tahoma"), 10, false, false};

// The cash balance up to a moment: before it (" < ") or up to it (" <= ").
double balanceUpTo(db::Connection &connection, const QString &centre, bool byDocumentDate, const char *comparison,
                   const QDate &date, const QTime &time)
{
    // Column and comparison are joined into the statement as text, since a placeholder can stand
    // only for a value. Both come from literals in this file; the dates and the centre go in as
    // parameters.
    const std::string column = byDocumentDate ? "zedne" : "datum";
    std::string sql = "select sum(if(pohyb = \"P\", kc, kc*-1)) as cell from pokladna\r\n"
                      "where platba = ?\r\n"
                      "and " +
                      column + " >= ?\r\nand " + column + comparison + "?\r\nand rada2 = 0";
    // The parameters must follow the order of the question marks: platba, lower bound, upper bound
    // and, when one is asked for, the centre, whose condition is therefore appended last.
    std::vector<db::Param> params{sqlvalues::text(QStringLiteral("HOTOVĚ"))};
    // By document date the bounds are whole days and the time argument goes unused; otherwise the
    // bound is an exact moment. Rows dated before 1900, or with a NULL date, fail the lower bound
    // and stay out of the sum.
    if (byDocumentDate) {
        params.push_back(sqlvalues::date(QDate(1900, 1, 1)));
        params.push_back(sqlvalues::date(date));
    } else {
        params.push_back(sqlvalues::timestamp(QDate(1900, 1, 1), QTime(0, 0, 0)));
        params.push_back(sqlvalues::timestamp(date, time));
    }
    if (centre != QLatin1String("00")) {
        sql += " and stredisko = ?";
        params.push_back(sqlvalues::text(centre));
    }
    db::ResultSet r = connection.query(sql, params);
    return r.next() ? r.toDouble("cell") : 0;  // a NULL sum is 0
}

// The ledger's columns to the right of the dates. The text column gives
// 8.5 mm to the figures, and the balance reaches to the band's edge, so
// that a running balance in the millions and a line amount of 99 999 999
// print in full size beside each other; balances to ten digits shrink.
constexpr double kTextLeft = 66.1;
constexpr double kTextWidth = 50.0;
// 66.1 + 50.0 puts this column at 116.1 and its end at 123.1, which leaves 23.8 mm up to
// kExpenditureRight. Widening the text moves this column and narrows the expenditure one, while
// the three right edges stay put.
constexpr double kPohybLeft = kTextLeft + kTextWidth;  // centred in 7 mm
constexpr double kPohybWidth = 7.0;
constexpr double kExpenditureRight = 146.9;
constexpr double kReceiptRight = 168.4;
constexpr double kBalanceRight = 190.0;

// Tops are fixed millimetres within the band, so its 39.7 has to hold the lowest item, the rule at
// 36.2 plus kRuleDrop. The opening balance is repeated on each page; only the page number changes.
Band pageHeader(const CashBookHeading &heading, const CashBookBalances &balances, int page, double width)
{
    Band band;
    band.height = 39.7;
    auto &items = band.items;
    items.push_back(
        leftText(QStringLiteral("programHeading"), QStringLiteral("Varnel05 - POKLADNA"), kTahoma, 0, 0, 100));
    items.push_back(pageNumber(page, kArial, width));
    items.push_back(centredText(QStringLiteral("title"), heading.title, withSize(kTahoma, 15, true), 6.6, width));
    items.push_back(centredText(QStringLiteral("period"), heading.period, withSize(kArial, 12), 13.2, width));
    const FontStyle bold = withSize(kArial, 10, true);
    items.push_back(
        leftText(QStringLiteral("openingCaption"), QStringLiteral("POČÁTEČNÍ STAV POKLADNY"), bold, 5.3, 26.5, 100));
    items.push_back(
        rightText(QStringLiteral("opening"), formatPattern(balances.opening, kVoucherPattern), bold, width, 26.5, 110));
    const FontStyle small = withSize(kArial, 8);
    const auto left = [&](const char *name, const QString &text, double x, double w) {
        items.push_back(leftText(QString::fromLatin1(name), text, small, x, 34.4, w));
    };
    const auto right = [&](const char *name, const QString &text, double x, double from) {
        items.push_back(rightText(QString::fromLatin1(name), text, small, x, 34.4, from));
    };
    left("titleVydej", QStringLiteral("výdaj.PD"), 0, 15.9);
    left("titlePrijem", QStringLiteral("příjm.PD"), 15.9, 17.2);
    left("titleDatumPD", QStringLiteral("datum PD"), 33.1, 15.8);
    left("titleDatumDokl", QStringLiteral("datum dokl."), 48.9, 17.2);
    left("titlePopis", QStringLiteral("popis a typ dokladu"), kTextLeft, kTextWidth);
    // Centred over the same 7 mm as the letter in rowBand. The alignment is set before push_back,
    // which stores a copy.
    Item pv = leftText(QStringLiteral("titlePV"), QStringLiteral("P/V"), small, kPohybLeft, 34.4, kPohybWidth);
    pv.align = Qt::AlignHCenter;
    items.push_back(pv);
    right("titleVydaj", QStringLiteral("výdej"), kExpenditureRight, kPohybLeft + kPohybWidth);
    right("titlePrijmy", QStringLiteral("příjem"), kReceiptRight, kExpenditureRight);
    right("titleStav", QStringLiteral("stav"), kBalanceRight, kReceiptRight);
    items.push_back(horizontalLine(QStringLiteral("headerRule"), 0, width, 36.2 + kRuleDrop));
    return band;
}

// Used both to measure the text in cashBookPages and to draw it in rowBand; two different fonts
// would wrap differently and break the precomputed heights. It is made from kTahoma, so it must
// stay defined below it.
const FontStyle kRowFont = withSize(kTahoma, 8);

// A text of two lines moves the pre-assignment down; the row grows.
double predkoTop(double textHeight)
{
    return std::max(4.0, textHeight);
}

// One line of text, say 3.4 mm high, leaves the second line at 4.0 and gives 4.0 + 4.7 = 8.7. Text
// of 6.8 mm pushes it to 6.8 and the row grows to 11.5.
double rowHeight(double textHeight)
{
    return std::max(8.7, predkoTop(textHeight) + 4.7);
}

// Draws one ledger row. The direction decides the columns: an expenditure has its number at 0 and
// its amount ending at 146.9, a receipt at 15.9 and 168.4. The balance is passed in, because it
// depends on the rows before this one.
Band rowBand(const SelectionRow &row, bool expenditure, double balance, bool shaded)
{
    Band band;
    band.height = 8.7;
    if (shaded)
        band.background = kShade;
    const FontStyle &font = kRowFont;
    const FontStyle bold = withSize(kTahoma, 8, true);
    auto &items = band.items;
    const auto right = [&](const char *name, const QString &text, const FontStyle &f, double x, double from) {
        items.push_back(rightText(QString::fromLatin1(name), text, f, x, 0, from));
    };
    // Formatted as stored, without turning the sign for an expenditure; the column it lands in
    // tells the direction.
    const QString amount = formatPattern(row.kc, kRowPattern);
    if (expenditure) {
        items.push_back(leftText(QStringLiteral("expenditureNumber"), row.pokdoklad, font, 0, 0, 15.9));
    } else {
        items.push_back(leftText(QStringLiteral("receiptNumber"), row.pokdoklad, font, 15.9, 0, 17.2));
    }
    items.push_back(
        leftText(QStringLiteral("datum"), formatStamp(row.datum, QStringLiteral("dd.MM.yy")), font, 33.1, 0, 15.8));
    items.push_back(
        leftText(QStringLiteral("zedne"), formatStamp(row.zedne, QStringLiteral("dd.MM.yy")), font, 48.9, 0, 17.2));
    // columnText fills this in, so the text has to be placed before predkoTop and rowHeight read
    // it further down.
    double textHeight = 0;
    items.push_back(columnText(QStringLiteral("text"), row.text, font, kTextLeft, 0, kTextWidth, &textHeight));
    Item pohyb = leftText(QStringLiteral("pohyb"), row.pohyb, font, kPohybLeft, 0, kPohybWidth);
    pohyb.align = Qt::AlignHCenter;
    items.push_back(pohyb);
    if (expenditure)
        right("expenditureAmount", amount, bold, kExpenditureRight, kPohybLeft + kPohybWidth + kColumnGap);
    else
        right("receiptAmount", amount, bold, kReceiptRight, kExpenditureRight + kColumnGap);
    right("balance", formatPattern(balance, kRowPattern), bold, kBalanceRight, kReceiptRight + kColumnGap);
    items.push_back(leftText(QStringLiteral("predko"), row.predko, font, kTextLeft, predkoTop(textHeight), kTextWidth));
    // Replaces the 8.7 set above, and has to equal the height cashBookPages computed for the same
    // row, since the page breaks rest on that one.
    band.height = rowHeight(textHeight);
    return band;
}

// The height is fixed whatever the sums are, so cashBookPages can build this band just to read it.
// The closing balance is the one handed in, not the last running balance.
Band summaryBand(const RunSums &sums, double closing, double width)
{
    Band band;
    band.height = 21.2;
    auto &items = band.items;
    const FontStyle bold = withSize(kTahoma, 10, true);
    const auto line = [&](const char *captionName, const QString &caption, const char *valueName, const QString &value,
                          bool strong, double top) {
        items.push_back(leftText(QString::fromLatin1(captionName), caption, strong ? bold : kTahoma, 5.3, top, 100));
        items.push_back(rightText(QString::fromLatin1(valueName), value, strong ? bold : kTahoma, width, top, 110));
    };
    line("sumCaption", QStringLiteral("SOUČET ZA VYBRANÉ DOKLADY"), "difference",
         formatPattern(sums.difference, kVoucherPattern), true, 1.3);
    line("receiptsCaption", QStringLiteral("celkem příjmy"), "receipts", formatPattern(sums.receipts, kSumPattern),
         false, 5.3);
    line("expendituresCaption", QStringLiteral("celkem výdaje"), "expenditures",
         formatPattern(sums.expenditures, kSumPattern), false, 9.3);
    line("closingCaption", QStringLiteral("KONEČNÝ STAV POKLADNY"), "closing", formatPattern(closing, kVoucherPattern),
         true, 15.9);
    return band;
}

// Day and month are not padded, so the first of March 2024 reads "1. 3. 2024".
QString longDate(const QDate &d)
{
    return QStringLiteral("%1. %2. %3").arg(d.day()).arg(d.month()).arg(d.year());
}

}  // namespace

// The strict comparison at the start and the inclusive one at the end put both edges inside the
// period. With a start of 07:00:00, a movement stamped exactly then is missing from the opening
// balance, and one stamped exactly at the end is counted in the closing one.
CashBookBalances cashBookBalances(db::Connection &connection, const QString &centre, const SelectionPeriod &s)
{
    CashBookBalances b;
    b.opening = balanceUpTo(connection, centre, s.byDocumentDate, " < ", s.period.from, s.period.timeFrom);
    b.closing = balanceUpTo(connection, centre, s.byDocumentDate, " <= ", s.period.to, s.period.timeTo);
    return b;
}

// The times appear only when the selection goes by entry time, matching balanceUpTo, which ignores
// them for document dates.
CashBookHeading cashBookHeading(const SelectionPeriod &s, const QString &cst)
{
    const QString time = QStringLiteral("hh:mm:ss");
    CashBookHeading h;
    h.title = s.byDocumentDate ? QStringLiteral("POKLADNÍ KNIHA podle data dokladu - středisko: ") + cst
                               : QStringLiteral("POKLADNÍ KNIHA - středisko: ") + cst;
    h.period = longDate(s.period.from);
    if (!s.byDocumentDate)
        h.period += QLatin1Char(' ') + s.period.timeFrom.toString(time);
    h.period += QStringLiteral(" - ") + longDate(s.period.to);
    if (!s.byDocumentDate)
        h.period += QLatin1Char(' ') + s.period.timeTo.toString(time);
    return h;
}

// Copies the rows, because cashBookPages takes a vector of its own; a caller that no longer needs
// them can move them straight into cashBookPages.
Report cashBookReport(const CashBookHeading &heading, const CashBookBalances &balances,
                      const std::vector<SelectionRow> &rows)
{
    return std::move(cashBookPages(heading, balances, rows)).release();
}

PagedReport cashBookPages(const CashBookHeading &heading, const CashBookBalances &balances,
                          std::vector<SelectionRow> rows)
{
    // What a row's band needs beside the row, from one pass over them all.
    struct Ledger {
        CashBookHeading heading;
        CashBookBalances balances;
        std::vector<SelectionRow> rows;
        // One entry per row, at the same index as rows; shaded runs in parallel too.
        std::vector<double> runningBalance;
        std::vector<bool> shaded;
        RunSums sums;
    };
    // The braces fill the fields by position, so a new field must keep this order. The rows are
    // moved out of the parameter here, and from now on only ledger->rows may be read.
    auto ledger = std::make_shared<Ledger>(Ledger{heading, balances, std::move(rows), {}, {}, {}});
    const PageSetup page = listPage();
    const double width = page.bandWidth();
    std::vector<double> heights;
    heights.reserve(ledger->rows.size() + 1);
    ledger->runningBalance.reserve(ledger->rows.size());
    double balance = balances.opening;
    for (const SelectionRow &row : ledger->rows) {
        // With an opening balance of 1000, a receipt of 250 and then a "V" of 100 give 1250 and
        // 1150. Each value needs all the rows before it, so it cannot be left to the drawing of a
        // single page.
        balance += row.pohyb == QLatin1String("V") ? -row.kc : row.kc;
        ledger->runningBalance.push_back(balance);
        // add both accumulates the sums and returns this row's shading, so it must run exactly
        // once per row, in printing order.
        ledger->shaded.push_back(ledger->sums.add(row.pohyb, row.kc));
        heights.push_back(rowHeight(columnTextHeight(row.text, kRowFont, kTextWidth)));
    }
    // One height beyond the rows, for the summary. It is added for an empty selection too, so the
    // report then still has a band to print.
    heights.push_back(summaryBand(ledger->sums, balances.closing, width).height);
    // The callbacks outlive this function, so they hold the shared ledger and a copy of width, and
    // no reference to a local.
    return PagedReport(
        heading.title, page, [ledger, width](int n) { return pageHeader(ledger->heading, ledger->balances, n, width); },
        [width](int) { return listFooter(kArial, width); }, heights,
        [ledger, width](std::size_t i) {
            // The index after the last row is the summary, as in heights; this test also keeps it
            // from reading past the vectors.
            if (i == ledger->rows.size())
                return summaryBand(ledger->sums, ledger->balances.closing, width);
            const SelectionRow &row = ledger->rows[i];
            // The same test for "V" as in the running balance, so an amount that was subtracted
            // prints in the expenditure column.
            return rowBand(row, row.pohyb == QLatin1String("V"), ledger->runningBalance[i], ledger->shaded[i]);
        });
}

}  // namespace printing
