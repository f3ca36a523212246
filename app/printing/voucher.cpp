/*
 * Reads the rows of a cash voucher and lays them out as bands: a title, one band for each row and
 * a summary with the VAT recapitulation. readVoucher supplies the rows, and voucherReport turns a
 * VoucherPrint into the finished report. The VAT sums grow while the line bands are added, so the
 * summary has to come last. Title and summary read the first and last rows, which is why a voucher
 * without rows ends before either is built. Positions inside a band are millimetres from its top
 * left corner.
 */
#include "voucher.h"

#include "appcommon/sqlvalues.h"
#include "bands.h"
#include "common/inifile.h"
#include "fonts.h"
#include "numberformat.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace printing {

namespace {

const char *const kFirmSection = "TForm1";

// The page: A4 with the wide left margin the logo stands in.
PageSetup voucherPage()
{
    PageSetup page;
    // The logo box in voucherReport runs from 6.6 to 42.6 mm and so stays inside this margin.
    // Changing either side margin also changes the band width, to which the right-aligned items
    // are set, while columns such as 92.9 and 114 are fixed.
    page.left = 45;
    page.right = 15;
    page.top = 10;
    page.bottom = 10;
    return page;
}

FontStyle tahoma(double points, bool bold = false, bool italic = false)
{
    return FontStyle{QStringLiteral("Tahoma"), points, bold, italic};
}

FontStyle courier(double points)
{
    return FontStyle{QStringLiteral("Courier New"), points, false, false};
}

// Formats bases, taxes and the voucher's total; the amount of a single line has its own pattern in
// lineBand.
QString amount(double value)
{
    return formatPattern(value, kVoucherPattern);
}

// The running sums of one run of the report.
struct VatSums {
    long double base0 = 0, base10 = 0, base15 = 0, base21 = 0;
    long double vat10 = 0, vat15 = 0, vat21 = 0;
    long double total = 0;

    void add(const VoucherLine &l)
    {
        // The total takes in every line, also one whose rate has no class below, so it can differ
        // from the sum of the bases and taxes.
        total += l.kc;
        // Neighbouring rates share a class: a line at 20 % with a base of 100 and a tax of 20 adds
        // 100 to base21 and 20 to vat21. Rate 0 has a base but no tax sum.
        switch (l.dph) {
        case 0: base0 += l.zakl; break;
        case 10:
            base10 += l.zakl;
            vat10 += l.dan;
            break;
        case 14:
        case 15:
            base15 += l.zakl;
            vat15 += l.dan;
            break;
        case 20:
        case 21:
            base21 += l.zakl;
            vat21 += l.dan;
            break;
        default: break;  // a rate of no class is only noted on its line
        }
    }
};

QString lineText(const VoucherLine &l)
{
    QString text = l.text;
    // The quantity is added only when the code begins with PH and the amount isn't zero. The 'g'
    // format drops trailing zeros, so 32.5 gives " (PHM: 32.5 ltr.)".
    if (l.predko.startsWith(QLatin1String("PH")) && l.phm != 0)
        text += QStringLiteral(" (PHM: ") + QString::number(l.phm, 'g', 15) + QStringLiteral(" ltr.)");
    return text;
}

QString lineNote(const VoucherLine &l, bool accountsOnVoucher)
{
    QString note = QStringLiteral("(DPH: ") + QString::number(l.dph) + QStringLiteral("%, ") +
                   QStringLiteral("zákl: ") + amount(l.zakl) + QStringLiteral(" Kč, ") + QStringLiteral("daň: ") +
                   amount(l.dan) + QStringLiteral(" Kč - ");
    if (accountsOnVoucher) {
        // With ucet1 "211" and ucet2 "602", type P prints 211/602 and any other type 602/211.
        const QString accounts =
            l.typ == QLatin1String("P") ? l.ucet1 + QLatin1Char('/') + l.ucet2 : l.ucet2 + QLatin1Char('/') + l.ucet1;
        note += QStringLiteral("ÚČT: ") + accounts + QStringLiteral(", STŘ: ") + l.nstredisko;
    } else {
        note += QStringLiteral("TYP: ") + l.predko + QStringLiteral(" - ") + l.ucet2;
    }
    // The tax number appears only on lines with a VAT rate other than 0.
    if (l.dph != 0 && !l.dic.isEmpty())
        note += QStringLiteral(" - DIČ:") + l.dic;
    note += QStringLiteral(", stř.:") + l.nstredisko + QLatin1Char(')');
    return note;
}

QString eetFirstLine(const VoucherLine &l)
{
    // Only rows marked "A" carry sale registration data. The empty text still becomes an item in
    // the summary, but the renderer skips empty texts.
    if (l.eet != QLatin1String("A"))
        return {};
    return l.datum.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral("/Pokladna: ") + l.kasa +
           QStringLiteral("/Provoz: ") + l.provoz + QLatin1Char('/') + eetMode(l.rezim) + QStringLiteral("/BKP: ") +
           l.bkp;
}

QString eetSecondLine(const VoucherLine &l)
{
    if (l.eet != QLatin1String("A"))
        return {};
    // A row that has its FIK shows that alone; the PKP stands in only while the value is absent,
    // which readVoucher takes from a database NULL.
    if (l.fik)
        return QStringLiteral("FIK: ") + *l.fik;
    QStringList pieces;
    // Cuts the code into pieces of 100 characters, so that the joining spaces give the wrapped
    // text places to break. A code of 344 characters gives three full pieces, one of 44 and an
    // empty one; at most 500 characters are printed.
    for (int i = 0; i < 5; ++i)
        pieces << l.pkp.mid(i * 100, 100);
    return QStringLiteral("PKP: ") + pieces.join(QLatin1Char(' '));
}

Band titleBand(const VoucherPrint &v, double width)
{
    const VoucherLine &first = v.lines.front();
    // Anything but "P" is worded as a payment out, both in the title and in the line naming the
    // other party.
    const bool receipt = first.pohyb == QLatin1String("P");
    Band band;
    band.height = 51.1;
    auto &items = band.items;
    items.push_back(leftText(QStringLiteral("firm"), v.firm.firm, tahoma(12, true), 0, 0.3, width));
    items.push_back(leftText(QStringLiteral("street"), v.firm.street, tahoma(10), 0, 6.9, width));
    items.push_back(leftText(QStringLiteral("town"), v.firm.town, tahoma(10), 0, 10.8, width));
    items.push_back(leftText(QStringLiteral("firmIds"),
                             QStringLiteral("IČO: ") + v.firm.ic + QStringLiteral(" DIČ: CZ") + v.firm.dic, tahoma(10),
                             0, 14.8, width));
    // The memo has the space from 18.8 down to 31.2 mm, where the title begins. Moving the title
    // means changing this height too.
    items.push_back(wrappedText(QStringLiteral("moreText"), v.memo, tahoma(8), QRectF(0, 18.8, 143, 31.2 - 18.8)));
    items.push_back(
        rightText(QStringLiteral("title"),
                  receipt ? QStringLiteral("Příjmový pokladní doklad") : QStringLiteral("Výdajový pokladní doklad"),
                  tahoma(20, true), width, 31.2));
    items.push_back(rightText(QStringLiteral("voucherNumber"), first.pokdoklad, tahoma(12, true, true), width, 38.9));
    items.push_back(
        rightText(QStringLiteral("party"),
                  (receipt ? QStringLiteral("Přijato od: ") : QStringLiteral("Převzal: ")) + first.identifik,
                  tahoma(10, true, true), width, 43.9));
    return band;
}

Band lineBand(const VoucherLine &l, const VoucherPrint &v, double width)
{
    Band band;
    band.height = 9.8;
    auto &items = band.items;
    // The text may reach 114 mm and the amount starts no further left than 116, which keeps 2 mm
    // between them.
    items.push_back(leftText(QStringLiteral("lineText"), lineText(l), tahoma(9), 0, 0, 114));
    // A voucher of one line shows its only amount in bold as the total.
    items.push_back(rightText(QStringLiteral("lineAmount"),
                              formatPattern(l.kc, QStringLiteral("####0.00")) + QStringLiteral(" Kč"),
                              tahoma(10, v.lines.size() < 2), width, 0, 116));
    // Kept as a variable because the measuring below must use the same text, font and box width
    // that are painted.
    const Item note =
        wrappedText(QStringLiteral("lineNote"), lineNote(l, v.accountsOnVoucher), tahoma(7), QRectF(0, 3.7, 114, 6.1));
    items.push_back(note);
    // The amount in words stands beside the note when it clears the note's
    // longest line, otherwise on a line of its own below it.
    const QString words = QStringLiteral("(") + prevod(l.kc) + QStringLiteral(" Kč)");
    const FontStyle wordsFont = tahoma(8, false, true);
    const QSizeF noteSize = wrappedSizeMm(note.text, note.font, note.box.width());
    constexpr double kGap = 2;
    // In a band 150 mm wide, a note 100 mm wide and words of 45 mm need 147 with the gap and share
    // the line. Words of 49 mm would need 151 and go below.
    if (noteSize.width() + kGap + textWidthMm(words, wordsFont) <= width) {
        items.push_back(
            rightText(QStringLiteral("amountInWords"), words, wordsFont, width, 4.0, noteSize.width() + kGap));
    } else {
        // The box height of 6.1 doesn't count here, only the measured height. A note 7 mm high
        // puts the words at 3.7 + 7 = 10.7 mm, and with a line height of 3.4 the band grows from
        // 9.8 to 14.6 mm. A short note leaves the band at 9.8.
        const double top = note.box.top() + noteSize.height();
        items.push_back(rightText(QStringLiteral("amountInWords"), words, wordsFont, width, top));
        band.height = std::max(band.height, top + lineHeightMm(wordsFont) + 0.5);
    }
    return band;
}

// The recapitulation's columns. Its figures reach to the signature block
// (which begins at 92.9), so that sums in the hundreds of millions keep a
// readable size; captions and figures stand 1.5 mm apart.
constexpr double kRecapCaptionRight = 34.6;
constexpr double kRecapBaseRight = 61.0;
constexpr double kRecapVatCaptionRight = 71.0;
constexpr double kRecapVatRight = 91.0;
constexpr double kRecapGap = 1.5;

// A row whose vatName stays null has no tax part, as the base at rate 0. Item names are read as
// Latin-1 but captions as UTF-8, because the captions hold Czech letters.
struct RecapRow {
    double top;
    const char *captionName, *caption, *baseName;
    double base;
    const char *vatCaptionName = nullptr, *vatName = nullptr;
    double vat = 0;
};

// Every figure of the table in one size: the largest at which all fit.
void recapitulation(std::vector<Item> &items, const std::vector<RecapRow> &rows)
{
    const FontStyle font = tahoma(10);
    FontStyle figures = font;
    const auto fit = [&](const QString &text, double width) {
        // Each figure is fitted starting from the full 10 points, and the smallest result wins. If
        // one sum needs 8 points, all figures are printed in 8 while the captions stay at 10.
        figures.points = std::min(figures.points, fittingFont(text, font, width).points);
    };
    for (const RecapRow &r : rows) {
        fit(amount(r.base), kRecapBaseRight - kRecapCaptionRight - kRecapGap);
        if (r.vatName)
            fit(amount(r.vat), kRecapVatRight - kRecapVatCaptionRight - kRecapGap);
    }
    // Smaller figures stand on the captions' baseline.
    const double drop = ascentMm(font) - ascentMm(figures);
    // Placing needs a second pass, since the common size is known only after every figure has been
    // measured.
    for (const RecapRow &r : rows) {
        items.push_back(rightText(QString::fromLatin1(r.captionName), QString::fromUtf8(r.caption), font,
                                  kRecapCaptionRight, r.top, 1.3));
        items.push_back(rightText(QString::fromLatin1(r.baseName), amount(r.base), figures, kRecapBaseRight,
                                  r.top + drop, kRecapCaptionRight + kRecapGap));
        if (!r.vatName)
            continue;
        items.push_back(rightText(QString::fromLatin1(r.vatCaptionName), QStringLiteral("DPH:"), font,
                                  kRecapVatCaptionRight, r.top, kRecapBaseRight));
        items.push_back(rightText(QString::fromLatin1(r.vatName), amount(r.vat), figures, kRecapVatRight, r.top + drop,
                                  kRecapVatCaptionRight + kRecapGap));
    }
}

Band summaryBand(const VoucherPrint &v, const VatSums &sums, double width)
{
    const VoucherLine &first = v.lines.front();
    const VoucherLine &last = v.lines.back();
    Band band;
    band.height = 70.9;
    auto &items = band.items;
    const bool several = v.lines.size() > 1;
    const auto total = static_cast<double>(sums.total);
    // On a voucher of one line both total items stay in the band with empty text, because lineBand
    // has already shown that amount in bold and in words.
    items.push_back(rightText(QStringLiteral("total"),
                              several ? QStringLiteral("Celkem: ") + amount(total) + QStringLiteral(" Kč") : QString(),
                              tahoma(10, true), width, 0));
    items.push_back(rightText(QStringLiteral("totalInWords"),
                              several ? QStringLiteral("(") + prevod(total) + QStringLiteral(" Kč)") : QString(),
                              tahoma(8, false, true), width, 4.0));

    // The first line's type decides for the whole voucher. Without the recapitulation its space
    // stays blank, as everything below has a fixed position.
    const bool recap =
        first.typ != QLatin1String("OPF") && first.typ != QLatin1String("OPP") && first.typ != QLatin1String("OPH");
    if (recap) {
        items.push_back(
            leftText(QStringLiteral("recapTitle"), QStringLiteral("Rekapitulace DPH"), tahoma(10), 0, 7.9, width));
        // The explicit conversion is required: the braces that build a RecapRow don't accept a
        // long double where a double is expected.
        const auto d = [](long double x) { return static_cast<double>(x); };
        // Rows stand 5.3 mm apart, from 13.2 to 29.1. The last gives no VAT names, so only its
        // base is measured and printed.
        recapitulation(items, {
                                  {13.2, "base10Caption", "Základ DPH snižená:", "base10", d(sums.base10),
                                   "vat10Caption", "vat10", d(sums.vat10)},
                                  {18.5, "base15Caption", "Základ DPH nižší:", "base15", d(sums.base15), "vat15Caption",
                                   "vat15", d(sums.vat15)},
                                  {23.8, "base21Caption", "Základ DPH vyšší:", "base21", d(sums.base21), "vat21Caption",
                                   "vat21", d(sums.vat21)},
                                  {29.1, "base0Caption", "Základ DPH 0:", "base0", d(sums.base0)},
                              });
    }

    items.push_back(horizontalLine(QStringLiteral("signatureRule"), 92.9, width, 19.8));
    items.push_back(
        rightText(QStringLiteral("stampCaption"), QStringLiteral("razítko, podpis"), tahoma(8), width, 22.0));
    // The signature block keeps to the right of the recapitulation.
    items.push_back(rightText(QStringLiteral("issuedBy"), QStringLiteral("Vystavil(a): ") + first.vystavil, tahoma(10),
                              width, 26.5, 92.9));
    // The date comes from the last line, whereas the issuer above comes from the first. The fixed
    // locale gives Czech month names whatever the system's language is.
    items.push_back(rightText(QStringLiteral("issueDate"),
                              QLocale(QLocale::Czech).toString(last.datum.date(), QStringLiteral("dd. MMMM yyyy")),
                              tahoma(8), width, 30.4));
    if (v.signatures) {
        const QString dots(40, QLatin1Char('.'));
        items.push_back(
            leftText(QStringLiteral("prika"), QStringLiteral("Příkazce operace:") + dots, tahoma(7), 0, 38.1, width));
        items.push_back(
            leftText(QStringLiteral("spra"), QStringLiteral("Správce rozpočtu:") + dots, tahoma(7), 0, 44.7, width));
    }
    // Registration data is taken from the last line alone, so both texts are empty unless that
    // line is marked "A".
    items.push_back(centredText(QStringLiteral("eetFirstLine"), eetFirstLine(last), courier(6), 48.9, width));
    items.push_back(wrappedText(QStringLiteral("eetSecondLine"), eetSecondLine(last), courier(6),
                                QRectF(0, 51.6, width, 10.8), Qt::AlignHCenter));
    items.push_back(rightText(QStringLiteral("productLine"), kProductLine + QLatin1Char(' ') + QString::number(v.year),
                              tahoma(6), width, 61.9));
    // The sign has a font of its own, and its box ends at 5.3 mm, where the cutting line begins.
    items.push_back(leftText(QStringLiteral("scissors"), QStringLiteral("✂"),
                             FontStyle{QStringLiteral("DejaVu Sans"), 9, false, false}, 0, 63.5, 5.3));
    Item cut = horizontalLine(QStringLiteral("cutLine"), 5.3, width, 64.8, Qt::gray, Qt::DashDotLine);
    items.push_back(cut);
    return band;
}

}  // namespace

// Spaces around the value are ignored, and everything except "1", an empty value included, counts
// as the standard regime.
QString eetMode(const QString &rezim)
{
    // The sale message's rezim: 0 the standard regime, 1 the simplified one.
    return rezim.trimmed() == QLatin1String("1") ? QStringLiteral("Zjednodušený režim") : QStringLiteral("Běžný režim");
}

FirmHeader readFirmHeader(const QString &settingsFile)
{
    const ini::IniFile file = ini::IniFile::loadOrEmpty(QFile::encodeName(settingsFile).toStdString());
    const auto value = [&](const char *key) { return QString::fromStdString(file.value(kFirmSection, key, "")); };
    // The values go to the fields of FirmHeader by position, so this order must follow their
    // declaration. A key without a value leaves its field empty.
    return {value("fir_text"), value("uli_text"), value("pos_text"), value("ic_Text"), value("dic_Text")};
}

bool readSignatures(const QString &settingsFile)
{
    const ini::IniFile file = ini::IniFile::loadOrEmpty(QFile::encodeName(settingsFile).toStdString());
    // Only the exact value "A" turns the signature lines on; without the key the default "N" keeps
    // them off.
    return file.value("Podpisy", "Podpisy", "N") == "A";
}

QString memoText(const QStringList &lines)
{
    // The lines "ab" and "cd" become "ab", a space, a line feed and "cd": the carriage return
    // turns into a space and the line feed still breaks the line.
    QString text = lines.join(QStringLiteral("\r\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

std::vector<VoucherLine> readVoucher(db::Connection &connection, const QString &pokdoklad)
{
    // Runs before the query so that a FIK held only in eet reaches the rows read next; otherwise
    // eetSecondLine would print the PKP. The match needs receipt number, premises and till
    // together. Reading a voucher therefore also writes to pokladna.
    connection.execute("update pokladna, eet set pokladna.fik = eet.fik where pokladna.pokdoklad = "
                       "eet.uctenka_cislo and pokladna.provoz = eet.idprovoz and pokladna.kasa = eet.idkasa and "
                       "pokladna.pokdoklad = ?",
                       {sqlvalues::text(pokdoklad)});
    db::ResultSet r = connection.query("select * from pokladna where pokdoklad = ?", {sqlvalues::text(pokdoklad)});
    std::vector<VoucherLine> lines;
    while (r.next()) {
        using sqlvalues::text;
        VoucherLine l;
        l.pokdoklad = text(r, "pokdoklad");
        l.pohyb = text(r, "pohyb");
        l.identifik = text(r, "identifik");
        l.vystavil = text(r, "vystavil");
        l.typ = text(r, "typ");
        l.text = text(r, "text");
        l.predko = text(r, "predko");
        l.phm = r.toDouble("phm");
        l.dph = static_cast<int>(r.toInt("dph"));
        l.zakl = r.toDouble("zakl");
        l.dan = r.toDouble("dan");
        l.kc = r.toDouble("kc");
        l.ucet1 = text(r, "ucet1");
        l.ucet2 = text(r, "ucet2");
        l.nstredisko = text(r, "nstredisko");
        l.dic = text(r, "dic");
        l.datum = sqlvalues::dateTime(r, "datum");
        l.eet = text(r, "eet");
        l.kasa = text(r, "kasa");
        l.provoz = text(r, "provoz");
        l.bkp = text(r, "bkp");
        l.pkp = text(r, "pkp");
        l.rezim = text(r, "rezim");
        // NULL stays an absent value instead of an empty text, because eetSecondLine chooses
        // between FIK and PKP by that difference.
        if (!r.isNull("fik"))
            l.fik = text(r, "fik");
        lines.push_back(std::move(l));
    }
    return lines;
}

Report voucherReport(const VoucherPrint &v)
{
    const PageSetup page = voucherPage();
    std::vector<Item> pageItems;
    // The logo is handed to the writer as a page item, not put into a band, so it doesn't push the
    // title down. Without a logo the margin stays as wide.
    if (!v.logo.isNull()) {
        Item logo;
        logo.kind = ItemKind::Image;
        logo.name = QStringLiteral("logo");
        logo.box = QRectF(6.6, 9.3, 36, 36);
        logo.image = v.logo;
        pageItems.push_back(logo);
    }
    BandWriter writer(page, {}, {}, pageItems);
    // A voucher without rows gives a titled report with no bands, and from here on front() and
    // back() have a row to return.
    if (v.lines.empty())
        return writer.finish(QStringLiteral("Pokladna"));

    const double width = page.bandWidth();
    writer.add(titleBand(v, width));
    VatSums sums;
    for (const VoucherLine &l : v.lines) {
        // Each line enters the sums in the same loop that prints it, so the summary covers exactly
        // the lines shown.
        sums.add(l);
        writer.add(lineBand(l, v, width));
    }
    writer.add(summaryBand(v, sums, width));
    return writer.finish(QStringLiteral("Pokladna"));
}

}  // namespace printing
