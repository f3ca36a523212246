// The three reports read as page models: texts, positions in millimetres,
// fonts and what is printed at all, for the edge cases of each; then each
// rendered once to a real PDF and read back with poppler's tools.

#include "printing/cashbook.h"
#include "printing/documentlist.h"
#include "printing/fonts.h"
#include "printing/listbands.h"
#include "printing/numberformat.h"
#include "printing/render.h"
#include "printing/voucher.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace printing;

constexpr double kMm = 0.05;  // positions are compared to a twentieth of a millimetre

// Amount, rate, base and VAT are taken as given and not made to agree, so line(0.5, 10) carries a
// base and a VAT of zero. The rest is a plain receipt of type PT that leaves the EET lines empty
// (eet N); tests overwrite the fields they are about.
VoucherLine line(double kc, int dph = 21, double zakl = 0, double dan = 0)
{
    VoucherLine l;
    l.pokdoklad = QStringLiteral("2024010007");
    l.pohyb = QStringLiteral("P");
    l.identifik = QStringLiteral("Jan Novák");
    l.vystavil = QStringLiteral("Marie Dvořáková");
    l.typ = QStringLiteral("PT");
    l.text = QStringLiteral("Tržba za zboží");
    l.predko = QStringLiteral("PT");
    l.dph = dph;
    l.zakl = zakl;
    l.dan = dan;
    l.kc = kc;
    l.ucet1 = QStringLiteral("211");
    l.ucet2 = QStringLiteral("604");
    l.nstredisko = QStringLiteral("01");
    l.datum = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    l.eet = QStringLiteral("N");
    return l;
}

// Wraps lines into a voucher with a firm and a year. Logo, memo, signatures and accountsOnVoucher
// keep their defaults, so a test that needs one sets it before calling voucherReport.
VoucherPrint voucherOf(std::vector<VoucherLine> lines)
{
    VoucherPrint v;
    v.firm = {QStringLiteral("Pekárna Šťastný s.r.o."), QStringLiteral("Údolní 12"), QStringLiteral("602 00 Brno"),
              QStringLiteral("12345678"), QStringLiteral("12345678")};
    v.year = 2024;
    v.lines = std::move(lines);
    return v;
}

// An absent item gives a marker and not an empty string, so expecting "" demands an item that is
// there but holds no text.
QString textOf(const Report &r, const char *name, std::size_t page = 0)
{
    const Item *item = r.find(page, QString::fromLatin1(name));
    return item ? item->text : QStringLiteral("<not printed>");
}

bool printed(const Report &r, const char *name, std::size_t page = 0)
{
    return r.find(page, QString::fromLatin1(name)) != nullptr;
}

// The voucher: title band at 10 mm, band left edge at 45 mm, 150 mm wide.
TEST(VoucherReport, OneLineShowsItsAmountInBoldAndNoTotalThreeLinesTheTotalInWords)
{
    const Report one = voucherReport(voucherOf({line(121, 21, 100, 21)}));
    ASSERT_EQ(one.pages.size(), 1u);
    const Item *amount = one.find(0, "lineAmount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text, "121.00 Kč");
    EXPECT_TRUE(amount->font.bold);
    EXPECT_EQ(amount->align, Qt::AlignRight);
    EXPECT_NEAR(amount->box.right(), 195, kMm);
    EXPECT_NEAR(amount->box.top(), 10 + 51.1, kMm);
    EXPECT_EQ(textOf(one, "amountInWords"), "(stodvacetjeden Kč)");
    // With one line the total items stay on the page without text; textOf would return its marker
    // if they were left out.
    EXPECT_EQ(textOf(one, "total"), "");
    EXPECT_EQ(textOf(one, "totalInWords"), "");

    // 121 + 1000 + 0.5 gives the total of 1121.50. The third line has a rate of 10 but no base or
    // VAT, which leaves the total alone, as that adds up kc.
    const Report three = voucherReport(voucherOf({line(121, 21, 100, 21), line(1000, 0, 1000), line(0.5, 10)}));
    ASSERT_EQ(three.pages.size(), 1u);
    const auto amounts = three.findAll(0, "lineAmount");
    ASSERT_EQ(amounts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(amounts[i]->font.bold);
        // Lines follow one another at 9.8 mm: tops at 61.1, 70.9 and 80.7 mm, and the total takes
        // the next place at 90.5.
        EXPECT_NEAR(amounts[i]->box.top(), 10 + 51.1 + 9.8 * static_cast<double>(i), kMm);
    }
    EXPECT_EQ(amounts[2]->text, "0.50 Kč");
    EXPECT_EQ(textOf(three, "total"), "Celkem: 1 121.50 Kč");
    EXPECT_EQ(textOf(three, "totalInWords"), "(jedentisícstodvacetjeden 50/100 Kč)");
    const Item *total = three.find(0, "total");
    EXPECT_NEAR(total->box.top(), 10 + 51.1 + 3 * 9.8, kMm);
    EXPECT_EQ(total->font, (FontStyle{"Tahoma", 10, true, false}));
}

// Of the three letters P alone makes a receipt; V and the unknown X share the title and the
// caption of an expenditure.
TEST(VoucherReport, TitleBandFromTheFirstLineReceiptOrExpenditure)
{
    const struct {
        const char *pohyb, *title, *counterpart;
    } cases[] = {
        {"P", "Příjmový pokladní doklad", "Přijato od: Jan Novák"},
        {"V", "Výdajový pokladní doklad", "Převzal: Jan Novák"},
        {"X", "Výdajový pokladní doklad", "Převzal: Jan Novák"},
    };
    for (const auto &c : cases) {
        VoucherLine l = line(10);
        l.pohyb = QString::fromLatin1(c.pohyb);
        VoucherPrint v = voucherOf({l});
        v.memo = memoText({QStringLiteral("Provozovna Masarykova 3"), QStringLiteral("tel. 541 000 000")});
        const Report r = voucherReport(v);
        EXPECT_EQ(textOf(r, "title"), QString::fromUtf8(c.title));
        EXPECT_EQ(textOf(r, "party"), QString::fromUtf8(c.counterpart));
        const Item *title = r.find(0, "title");
        EXPECT_NEAR(title->box.top(), 10 + 31.2, kMm);
        EXPECT_EQ(title->font, (FontStyle{"Tahoma", 20, true, false}));
        EXPECT_EQ(textOf(r, "voucherNumber"), "2024010007");
        EXPECT_EQ(r.find(0, "voucherNumber")->font, (FontStyle{"Tahoma", 12, true, true}));
        EXPECT_EQ(textOf(r, "firm"), "Pekárna Šťastný s.r.o.");
        EXPECT_NEAR(r.find(0, "firm")->box.left(), 45, kMm);
        EXPECT_EQ(textOf(r, "firmIds"), "IČO: 12345678 DIČ: CZ12345678");
        EXPECT_EQ(textOf(r, "moreText"), "Provozovna Masarykova 3 \ntel. 541 000 000");
        EXPECT_TRUE(r.find(0, "moreText")->wrap);
        EXPECT_EQ(textOf(r, "issuedBy"), "Vystavil(a): Marie Dvořáková");
    }
}

TEST(VoucherReport, LineNoteAsTheLayoutWritesIt)
{
    // The four cases rest on copies: withDic is fuel plus a DIČ and typ P, noVat is withDic at
    // rate 0. Text, predko and phm stay the same, so one expected lineText serves them all.
    VoucherLine fuel = line(121, 21, 100, 21);
    fuel.predko = QStringLiteral("PHM");
    fuel.ucet2 = QStringLiteral("501");
    fuel.text = QStringLiteral("Nafta");
    fuel.phm = 40.5;
    VoucherLine withDic = fuel;
    withDic.dic = QStringLiteral("CZ12345678");
    withDic.typ = QStringLiteral("P");
    VoucherLine noVat = withDic;
    noVat.dph = 0;

    // Without accounts the note names predko and ucet2; with them, both accounts. fuel (typ PT, no
    // DIČ) has them as 501/211, withDic (typ P) as 211/501. noVat has a DIČ as well, but at rate 0
    // and without accounts the note leaves it out, while base and VAT print as stored.
    const struct {
        const VoucherLine &l;
        bool accounts;
        const char *note;
    } cases[] = {
        {fuel, false, "(DPH: 21%, zákl:  100.00 Kč, daň:  21.00 Kč - TYP: PHM - 501, stř.:01)"},
        {withDic, true,
         "(DPH: 21%, zákl:  100.00 Kč, daň:  21.00 Kč - ÚČT: 211/501, STŘ: 01 - DIČ:CZ12345678, stř.:01)"},
        {fuel, true, "(DPH: 21%, zákl:  100.00 Kč, daň:  21.00 Kč - ÚČT: 501/211, STŘ: 01, stř.:01)"},
        {noVat, false, "(DPH: 0%, zákl:  100.00 Kč, daň:  21.00 Kč - TYP: PHM - 501, stř.:01)"},
    };
    for (const auto &c : cases) {
        VoucherPrint v = voucherOf({c.l});
        v.accountsOnVoucher = c.accounts;
        const Report r = voucherReport(v);
        EXPECT_EQ(textOf(r, "lineNote"), QString::fromUtf8(c.note));
        EXPECT_EQ(textOf(r, "lineText"), "Nafta (PHM: 40.5 ltr.)");
        const Item *note = r.find(0, "lineNote");
        EXPECT_NEAR(note->box.top(), 10 + 51.1 + 3.7, kMm);
        EXPECT_NEAR(note->box.width(), 114, kMm);
        EXPECT_EQ(note->font.points, 7);
    }
}

// Rates are gathered in groups: 14 and 15 give 50 + 100 = 150 with VAT 6 + 15 = 21, 20 and 21 give
// 200 + 100 = 300 with VAT 42 + 21 = 63.
TEST(VoucherReport, RecapitulationSumsByRateAndHiddenForThreeTypes)
{
    const Report r =
        voucherReport(voucherOf({line(121, 21, 100, 21), line(242, 20, 200, 42), line(115, 15, 100, 15),
                                 line(56, 14, 50, 6), line(110, 10, 100, 10), line(70, 0, 70), line(109, 9, 100, 9)}));
    const struct {
        const char *name, *value;
    } values[] = {
        {"base10", " 100.00"}, {"vat10", " 10.00"},  // 10 %
        {"base15", " 150.00"}, {"vat15", " 21.00"},  // 14 and 15 %
        {"base21", " 300.00"}, {"vat21", " 63.00"},  // 20 and 21 %
        {"base0", " 70.00"},                         // 0 %; the 9 % line adds nowhere
    };
    for (const auto &v : values)
        EXPECT_EQ(textOf(r, v.name), QString::fromLatin1(v.value)) << v.name;
    // The figures reach towards the signature block, so that sums in the
    // hundreds of millions keep their size.
    const Item *base = r.find(0, "base10");
    EXPECT_NEAR(base->box.right(), 45 + 61.0, kMm);
    EXPECT_NEAR(r.find(0, "vat10")->box.right(), 45 + 91.0, kMm);
    EXPECT_EQ(base->font, (FontStyle{"Tahoma", 10, false, false}));
    EXPECT_EQ(r.find(0, "vat10Caption")->font, (FontStyle{"Tahoma", 10, false, false})) << "DPH: in its own size";
    EXPECT_EQ(textOf(r, "recapTitle"), "Rekapitulace DPH");

    const char *recap[] = {"recapTitle",    "base10Caption", "vat10Caption", "base15Caption", "vat15Caption",
                           "base21Caption", "vat21Caption",  "base0Caption", "base10",        "vat10",
                           "base15",        "vat15",         "base21",       "vat21",         "base0"};
    // The first line's typ decides, since the second is PT throughout. OPF, OPP and OPH hide the
    // block; OP, with the same start but two letters, does not.
    for (const char *typ : {"OPF", "OPP", "OPH", "OP", "PT"}) {
        VoucherLine first = line(100, 0, 100);
        first.typ = QString::fromLatin1(typ);
        const Report t = voucherReport(voucherOf({first, line(121, 21, 100, 21)}));
        const bool hidden = QByteArray(typ).size() == 3 && QByteArray(typ).startsWith("OP");
        for (const char *name : recap)
            EXPECT_EQ(printed(t, name), !hidden) << typ << " " << name;
    }
    VoucherLine empty = line(0, 0);
    EXPECT_EQ(textOf(voucherReport(voucherOf({empty})), "base21"), " 0.00") << "zero in the number format";
}

TEST(VoucherReport, EetLinesFromTheLastLine)
{
    // 344 characters in runs of a, b, c and d: each run is one expected piece (100, 100, 100, 44),
    // so a cut at another place mixes letters and fails.
    const QString pkp = QString(100, QLatin1Char('a')) + QString(100, QLatin1Char('b')) +
                        QString(100, QLatin1Char('c')) + QString(44, QLatin1Char('d'));
    const QString stamp = QStringLiteral("05.03.2024 09:07:03/Pokladna: K1/Provoz: 11/");
    const struct {
        const char *name, *eet;
        bool fik;
        const char *rezim;
        QString first, second;
    } cases[] = {
        {"not registered", "N", false, "0", QString(), QString()},
        {"no fiscal code yet", "A", false, "0", stamp + "Běžný režim/BKP: B-1",
         "PKP: " + pkp.left(100) + " " + pkp.mid(100, 100) + " " + pkp.mid(200, 100) + " " + pkp.mid(300) + " "},
        {"fiscal code", "A", true, "0", stamp + "Běžný režim/BKP: B-1", QStringLiteral("FIK: f1k-0001")},
        {"simplified regime", "A", true, "1", stamp + "Zjednodušený režim/BKP: B-1", QStringLiteral("FIK: f1k-0001")},
    };
    for (const auto &c : cases) {
        // The first line keeps eet N and has no till or codes, so till, premises and codes in the
        // expected texts must come from the last line.
        VoucherLine first = line(10);
        VoucherLine last = line(20);
        last.eet = QString::fromLatin1(c.eet);
        last.kasa = QStringLiteral("K1");
        last.provoz = QStringLiteral("11");
        last.bkp = QStringLiteral("B-1");
        last.pkp = pkp;
        last.rezim = QString::fromLatin1(c.rezim);
        // Unset, the optional stands for a code that has not arrived, and the second line falls
        // back to the PKP.
        if (c.fik)
            last.fik = QStringLiteral("f1k-0001");
        const Report r = voucherReport(voucherOf({first, last}));
        EXPECT_EQ(textOf(r, "eetFirstLine"), c.first) << c.name;
        EXPECT_EQ(textOf(r, "eetSecondLine"), c.second) << c.name;
        const Item *codes = r.find(0, "eetSecondLine");
        EXPECT_EQ(codes->font, (FontStyle{"Courier New", 6, false, false}));
        EXPECT_TRUE(codes->wrap);
        // The PKP's pieces fit the box line by line.
        EXPECT_LE(4 * lineHeightMm(codes->font), codes->box.height());
        // In a fixed-width face the piece with the PKP: prefix, 105 characters, is the widest of
        // the four, so if it fits the others do too.
        EXPECT_LE(textWidthMm(QStringLiteral("PKP: ") + pkp.left(100), codes->font), codes->box.width());
    }
}

// Section and key are found in small letters too, as the last entry shows, but the value must be a
// capital A: N, a, a missing section and a missing file all mean no signatures.
TEST(VoucherReport, SignatureLinesOnlyWhenTheSettingsFileSaysA)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tilo05.INI"));
    const struct {
        const char *content;
        bool signatures;
    } cases[] = {
        {"[TForm1]\r\nfir_Text=Firma\r\n", false},
        {"[Podpisy]\r\nPodpisy=N\r\n", false},
        {"[Podpisy]\r\nPodpisy=a\r\n", false},
        {"[podpisy]\r\npodpisy=A\r\n", true},
    };
    for (const auto &c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        VoucherPrint v = voucherOf({line(10)});
        v.signatures = readSignatures(file);
        EXPECT_EQ(v.signatures, c.signatures) << c.content;
        const Report r = voucherReport(v);
        EXPECT_EQ(printed(r, "prika"), c.signatures);
        EXPECT_EQ(printed(r, "spra"), c.signatures);
        if (c.signatures) {
            EXPECT_TRUE(textOf(r, "prika").startsWith("Příkazce operace:...."));
            EXPECT_NEAR(r.find(0, "spra")->box.top(), 10 + 51.1 + 9.8 + 44.7, kMm);
        }
    }
    EXPECT_FALSE(readSignatures(dir.filePath(QStringLiteral("missing.INI"))));
}

TEST(VoucherReport, FirmHeaderAsLastSavedAndTheLogoBesideTheTitle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tilo05.INI"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The keys are spelled in mixed letters and in capitals, ULI_TEXT beside fir_Text, and both
    // must be found. The text goes out as the bytes of the source, with CR LF line ends, and the
    // Czech letters must come back intact.
    f.write("[TForm1]\r\nfir_Text=Pekárna Šťastný\r\nULI_TEXT=Údolní 12\r\npos_Text=602 00 Brno\r\n"
            "ic_Text=123\r\ndic_Text=456\r\n");
    f.close();
    const FirmHeader h = readFirmHeader(file);
    EXPECT_EQ(h.firm, "Pekárna Šťastný");
    EXPECT_EQ(h.street, "Údolní 12");
    EXPECT_EQ(h.town, "602 00 Brno");
    EXPECT_EQ(h.ic, "123");
    EXPECT_EQ(h.dic, "456");

    VoucherPrint v = voucherOf({line(10)});
    EXPECT_FALSE(printed(voucherReport(v), "logo"));
    v.logo = QImage(40, 40, QImage::Format_RGB32);
    const Item *logo = voucherReport(v).find(0, "logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->box, QRectF(6.6, 9.3, 36, 36));
}

TEST(VoucherReport, NoLinesNoPage)
{
    EXPECT_TRUE(voucherReport(voucherOf({})).pages.empty());
}

// Gives a selection row of March 2024. datum has hour and minute, zedne is midnight with the last
// flag of db::DateTime set, and the document list prints them as 04.03.2024 08:30 and 04.03.2024.
// pohyb is not checked, which lets tests pass the letter X.
SelectionRow row(const char *pokdoklad, const char *pohyb, double kc, int day = 4, int hour = 8)
{
    SelectionRow r;
    r.pokdoklad = QString::fromLatin1(pokdoklad);
    r.pohyb = QString::fromLatin1(pohyb);
    r.kc = kc;
    r.datum = db::DateTime{2024, 3, day, hour, 30, 0, false};
    r.zedne = db::DateTime{2024, 3, day, 0, 0, 0, true};
    r.text = QStringLiteral("Nákup kancelářských potřeb");
    r.poradovec = QStringLiteral("FV-17");
    r.predko = QStringLiteral("KP");
    return r;
}

// The times are filled in for both kinds of period, so a title by document date has to leave them
// out because of the flag and not for lack of values.
SelectionPeriod march(bool byDocumentDate)
{
    registry::Period p;
    p.from = QDate(2024, 3, 1);
    p.to = QDate(2024, 3, 31);
    p.timeFrom = QTime(7, 0, 0);
    p.timeTo = QTime(17, 30, 0);
    return {p, byDocumentDate};
}

TEST(DocumentList, TitleWithTimesOnlyByEntryTime)
{
    EXPECT_EQ(documentListTitle(march(false)), "TISK DOKLADŮ :  1. 3. 24 07:00:00 31. 3. 24 17:30:00");
    EXPECT_EQ(documentListTitle(march(true)), "TISK DOKLADŮ :  1. 3. 24 31. 3. 24");
}

// The X row counts as a receipt in the sums, yet the difference takes it off: 100 + 30 = 130
// receipts, 20 expenditures, difference 100 - 30 - 20 = 50. The leading blanks belong to the
// expected texts, since the figures keep the blanks of their pattern.
TEST(DocumentList, SumsAndDifferenceBySign)
{
    const struct {
        const char *name;
        std::vector<SelectionRow> rows;
        const char *difference, *receipts, *expenditures;
    } cases[] = {
        {"only receipts", {row("1", "P", 100), row("2", "P", 1250.5)}, "1 350.50", " 1 350.50", "  0.00"},
        {"neither P nor V",
         {row("1", "P", 100), row("2", "X", 30), row("3", "V", 20)},
         " 50.00",
         "  130.00",
         "  20.00"},
    };
    for (const auto &c : cases) {
        const Report r = documentListReport(QStringLiteral("T"), c.rows);
        ASSERT_EQ(r.pages.size(), 1u) << c.name;
        EXPECT_EQ(textOf(r, "difference"), QString::fromLatin1(c.difference)) << c.name;
        EXPECT_EQ(textOf(r, "receipts"), QString::fromLatin1(c.receipts)) << c.name;
        EXPECT_EQ(textOf(r, "expenditures"), QString::fromLatin1(c.expenditures)) << c.name;
    }
    // Unlike the cash book, which prints its balances even without rows, an empty list makes no
    // page.
    EXPECT_TRUE(documentListReport(QStringLiteral("T"), {}).pages.empty());
}

TEST(DocumentList, RowsShadedFromTheFirstAndPagesNumbered)
{
    std::vector<SelectionRow> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back(row(QByteArray::number(2024000100 + i).constData(), i % 3 ? "P" : "V", 10.0 * i));
    // Together with row 0, whose amount is 0, this gives two amounts below one crown: .00 and .25.
    rows[1].kc = 0.25;
    const Report r = documentListReport(QStringLiteral("TISK"), rows);
    // 297 - 20 mm less header and footer, 4 mm a row.
    const auto perPage = static_cast<std::size_t>((277 - 25.9 - 7.9) / 4.0);
    // 243.2 mm / 4 is 60.8, cut to 60 rows. 120 rows fill two pages exactly, and the sums need a
    // third: 120 / 60 + 1 = 3.
    ASSERT_EQ(r.pages.size(), rows.size() / perPage + 1);
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        EXPECT_EQ(textOf(r, "pageNumber", p), QStringLiteral("Strana: %1").arg(p + 1));
        EXPECT_EQ(textOf(r, "title", p), "TISK");
        EXPECT_TRUE(printed(r, "productLine", p));
    }
    const auto numbers = r.findAll(0, "pokdoklad");
    ASSERT_EQ(numbers.size(), perPage);
    EXPECT_NEAR(numbers[0]->box.top(), 10 + 25.9, kMm);
    EXPECT_EQ(textOf(r, "amount"), ".00") << "no digit before the point below one crown";
    EXPECT_EQ(r.findAll(0, "amount")[1]->text, ".25");
    EXPECT_EQ(textOf(r, "datum"), "04.03.2024 08:30");
    EXPECT_EQ(textOf(r, "zedne"), "04.03.2024");
    // Grey, white, grey: a background behind the first, third, ... row.
    std::vector<double> shaded;
    // Picking the rectangles by the exact shade leaves out those of other colours. A shaded row
    // starts two rows of 4 mm after the one before, hence the 8 mm below.
    for (const Item &item : r.pages[0].items)
        if (item.kind == ItemKind::Rect && item.fill == QColor(0xF4, 0xF4, 0xF4))
            shaded.push_back(item.box.top());
    ASSERT_FALSE(shaded.empty());
    EXPECT_NEAR(shaded[0], 10 + 25.9, kMm);
    EXPECT_NEAR(shaded[1], 10 + 25.9 + 8, kMm);
    EXPECT_TRUE(printed(r, "difference", r.pages.size() - 1));
}

// With no rows the difference is 0, while the two balances are printed as passed in: 1500 and
// 2750.50 are not checked against each other. A balance item belongs to a row, so there is none.
TEST(CashBook, EmptySelectionStillPrintsBalancesAndSummary)
{
    const CashBookHeading heading = cashBookHeading(march(true), QStringLiteral("01"));
    EXPECT_EQ(heading.title, "POKLADNÍ KNIHA podle data dokladu - středisko: 01");
    EXPECT_EQ(heading.period, "1. 3. 2024 - 31. 3. 2024");
    const CashBookHeading byTime = cashBookHeading(march(false), QStringLiteral("00"));
    EXPECT_EQ(byTime.title, "POKLADNÍ KNIHA - středisko: 00");
    EXPECT_EQ(byTime.period, "1. 3. 2024 07:00:00 - 31. 3. 2024 17:30:00");

    const Report r = cashBookReport(heading, {1500, 2750.5}, {});
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(textOf(r, "opening"), "1 500.00");
    EXPECT_EQ(textOf(r, "closing"), "2 750.50");
    EXPECT_EQ(textOf(r, "difference"), " 0.00");
    EXPECT_EQ(textOf(r, "receipts"), "  0.00");
    EXPECT_EQ(textOf(r, "expenditures"), "  0.00");
    EXPECT_FALSE(printed(r, "balance"));
    EXPECT_EQ(r.find(0, "period")->font, (FontStyle{"Arial", 12, false, false}));
    EXPECT_NEAR(r.find(0, "opening")->box.right(), 200, kMm);
}

TEST(CashBook, ReceiptAndExpenditureColumnsWithTheRunningBalance)
{
    // The running balance goes 1000 + 100 = 1100, less 30.50 = 1069.50, plus 0.50 = 1070: X is
    // added like a receipt. The difference takes it off instead: 100 - 30.50 - 0.50 = 69.
    const std::vector<SelectionRow> rows = {row("P1", "P", 100), row("V1", "V", 30.5), row("X1", "X", 0.5)};
    // The closing balance of 5000 does not follow from these rows, which end at 1070, so the test
    // shows that it is printed as given.
    const Report r = cashBookReport(cashBookHeading(march(false), QStringLiteral("01")), {1000, 5000}, rows);
    const auto receiptNumbers = r.findAll(0, "receiptNumber");
    const auto expenditureNumbers = r.findAll(0, "expenditureNumber");
    ASSERT_EQ(receiptNumbers.size(), 2u);
    ASSERT_EQ(expenditureNumbers.size(), 1u);
    EXPECT_EQ(expenditureNumbers[0]->text, "V1");
    EXPECT_NEAR(expenditureNumbers[0]->box.left(), 10, kMm);
    EXPECT_NEAR(receiptNumbers[0]->box.left(), 10 + 15.9, kMm);
    EXPECT_EQ(textOf(r, "expenditureAmount"), "30.50");
    EXPECT_NEAR(r.find(0, "expenditureAmount")->box.right(), 10 + 146.9, kMm);
    EXPECT_NEAR(r.find(0, "receiptAmount")->box.right(), 10 + 168.4, kMm);
    EXPECT_NEAR(r.find(0, "balance")->box.right(), 10 + 190.0, kMm);
    const auto receipts = r.findAll(0, "receiptAmount");
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[1]->text, ".50");
    QStringList balances;
    for (const Item *b : r.findAll(0, "balance"))
        balances << b->text;
    EXPECT_EQ(balances, QStringList({"1100.00", "1069.50", "1070.00"}));
    EXPECT_EQ(textOf(r, "difference"), " 69.00") << "X subtracted from the net sum";
    EXPECT_EQ(textOf(r, "receipts"), "  100.50");
    EXPECT_EQ(textOf(r, "expenditures"), "  30.50");
    EXPECT_EQ(textOf(r, "closing"), "5 000.00") << "the closing balance as computed";
    EXPECT_EQ(textOf(r, "datum"), "04.03.24");
    EXPECT_EQ(textOf(r, "predko"), "KP");
    EXPECT_NEAR(r.find(0, "predko")->box.top(), 10 + 39.7 + 4.0, kMm);
}

// Everything a page shows, to compare two runs.
QStringList describe(const Report &r)
{
    // Name, text, box and fill of the items in page order, one string an item. An invalid fill
    // gives an empty field, so a lost shade shows as a difference. Fonts, pens and text colours
    // are not in it; expectSameItems compares those.
    QStringList out;
    for (const Page &p : r.pages)
        for (const Item &i : p.items)
            out << QStringLiteral("%1|%2|%3,%4,%5,%6|%7")
                       .arg(i.name, i.text)
                       .arg(i.box.x())
                       .arg(i.box.y())
                       .arg(i.box.width())
                       .arg(i.box.height())
                       .arg(i.fill.isValid() ? i.fill.name() : QString());
    return out;
}

// The running balance changes from row to row, so one kept beyond its run would show in the second
// report. Each pair of P and V takes off 1, and 35 pairs would leave that report starting from 65
// and not from 100.
TEST(CashBook, EveryRunStartsAgainFromTheOpeningBalanceAndTheFirstShade)
{
    // Rows here take 8.7 mm, and below the 39.7 mm header at most 277 - 39.7 = 237.3 mm is left,
    // room for 27 rows, so 70 rows cannot fit on two pages.
    std::vector<SelectionRow> rows;
    for (int i = 0; i < 70; ++i)
        rows.push_back(row("D", i % 2 ? "V" : "P", 10 + i));
    const CashBookHeading heading = cashBookHeading(march(false), QStringLiteral("01"));
    const Report first = cashBookReport(heading, {100, 200}, rows);
    const Report again = cashBookReport(heading, {100, 200}, rows);
    EXPECT_EQ(describe(first), describe(again));
    ASSERT_EQ(first.pages.size(), 3u);
    for (std::size_t p = 0; p < first.pages.size(); ++p)
        EXPECT_EQ(textOf(first, "opening", p), " 100.00") << "the opening balance heads every page";
    std::vector<double> shaded;
    for (const Item &item : first.pages[0].items)
        if (item.kind == ItemKind::Rect && item.fill.isValid())
            shaded.push_back(item.box.top() - (10 + 39.7));
    ASSERT_GE(shaded.size(), 2u);
    EXPECT_NEAR(shaded[0], 0, kMm);
    EXPECT_NEAR(shaded[1], 2 * 8.7, kMm);
}

// Every property of two items alike, positions to the last bit.
void expectSameItems(const Page &a, const Page &b, std::size_t page)
{
    // The counts are compared first because the loop indexes both lists by the first one's size.
    // ASSERT leaves this helper and not the calling test, which goes on to the next page.
    ASSERT_EQ(a.items.size(), b.items.size()) << "page " << page;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        const Item &x = a.items[i], &y = b.items[i];
        const bool same = x.kind == y.kind && x.name == y.name && x.box == y.box && x.text == y.text &&
                          x.font == y.font && x.align == y.align && x.wrap == y.wrap && x.colour == y.colour &&
                          x.fill == y.fill && x.pen == y.pen && x.penMm == y.penMm && x.image == y.image;
        EXPECT_TRUE(same) << "page " << page << ", item " << i << " " << x.name.toStdString();
    }
}

// A preview makes the pages it shows in any order; laid out whole, they are
// those of the band writer, to the bit: the PDF does not change.
TEST(PagedReport, PagesMadeInAnyOrderAreThoseTheBandWriterLaysOut)
{
    const PageSetup setup;
    const auto header = [](int page) {
        Band b;
        b.height = 20;
        b.items.push_back(leftText(QStringLiteral("pageNumber"), QString::number(page), FontStyle{}, 0, 0, 50));
        return b;
    };
    const auto footer = [](int) {
        Band b;
        b.height = 7.9;
        b.items.push_back(horizontalLine(QStringLiteral("footerRule"), 0, 190, 0.5));
        return b;
    };
    // Rows of odd heights, a band taller than a page, one of no height, shaded ones.
    std::vector<double> heights;
    // The other heights run from 4.0 to 11.8 mm (4 + 6 * 1.3) and start over after seven rows, so
    // a page break has to come from the heights and not from a row count.
    for (int i = 0; i < 300; ++i)
        heights.push_back(i == 77 ? 400 : i == 78 ? 0 : 4.0 + (i % 7) * 1.3);
    // The height must be the one handed to PagedReport in heights: the breaks are worked out from
    // that list, while the items come from here.
    const auto make = [&](std::size_t i) {
        Band b;
        b.height = heights[i];
        if (i % 2 == 0)
            b.background = QColor(0xF4, 0xF4, 0xF4);
        b.items.push_back(leftText(QStringLiteral("row"), QString::number(i), FontStyle{}, 5, 0.3, 40));
        return b;
    };
    BandWriter writer(setup, header, footer);
    for (std::size_t i = 0; i < heights.size(); ++i)
        writer.add(make(i));
    const Report eager = writer.finish(QStringLiteral("Kniha"));

    PagedReport paged(QStringLiteral("Kniha"), setup, header, footer, heights, make);
    ASSERT_EQ(paged.pageCount(), eager.pages.size());
    ASSERT_GT(paged.pageCount(), 5u);
    const std::size_t last = paged.pageCount() - 1;
    // Last, middle, first and the middle once more: the repeat shows that a page asked for twice
    // comes out the same.
    for (std::size_t p : {last, last / 2, std::size_t{0}, last / 2})
        expectSameItems(paged.page(p), eager.pages[p], p);
    // Asked for after some pages are made already, so the whole has to join those with pages not
    // asked for yet, in page order.
    const Report &whole = paged.whole();
    EXPECT_EQ(whole.title, eager.title);
    EXPECT_EQ(whole.paper, eager.paper);
    for (std::size_t p = 0; p < eager.pages.size(); ++p)
        expectSameItems(whole.pages[p], eager.pages[p], p);

    EXPECT_EQ(PagedReport(QStringLiteral("prázdná"), setup, header, footer, {}, make).pageCount(), 0u);
}

// The page breaks come from the text column's height alone; it is the one
// the row's text item gets, for texts that fit, shrink or wrap.
TEST(PagedReport, TheTextColumnsHeightWithoutItsItem)
{
    const FontStyle font{QStringLiteral("Tahoma"), 8, false, false};
    for (const char *text :
         {"", "Tržba", "Nákup kancelářských potřeb a drobného", "Nákup kancelářských potřeb a drobného materiálu",
          "Nákup kancelářských potřeb a drobného materiálu pro pobočku v Českých Budějovicích, dodací list 17",
          "Nejdelšíslovobezmezerkterésenevejdenaniknamdvouřádkůmtakžesezmenšíažnanejmenšívelikost"}) {
        // -1 is no height a text can have, so a columnText that leaves the out-parameter alone
        // fails the comparison. The comparison is exact: even a small difference could move a row
        // to another page between measuring and drawing.
        double height = -1;
        columnText(QStringLiteral("text"), QString::fromUtf8(text), font, 66.1, 0, 50.0, &height);
        EXPECT_EQ(columnTextHeight(QString::fromUtf8(text), font, 50.0), height) << text;
    }
}

// The same selection as a report laid out whole and page by page, last page first.
TEST(PagedReport, CashBookAndDocumentListPageByPageAsWhole)
{
    std::vector<SelectionRow> rows;
    // Every eleventh row has a longer text, so that the breaks can depend on measured heights and
    // not on a row count alone. 400 rows give more than the five pages asked for below.
    for (int i = 0; i < 400; ++i) {
        SelectionRow r = row(QByteArray::number(2024000100 + i).constData(), i % 3 ? "P" : "V", 10.0 * i);
        if (i % 11 == 0)
            r.text =
                QStringLiteral("Nákup kancelářských potřeb a drobného materiálu pro pobočku, dodací list %1").arg(i);
        rows.push_back(r);
    }
    const CashBookHeading heading = cashBookHeading(march(true), QStringLiteral("01"));
    const Report book = cashBookReport(heading, {1000, 5000}, rows);
    PagedReport bookPages = cashBookPages(heading, {1000, 5000}, rows);
    const Report list = documentListReport(QStringLiteral("TISK"), rows);
    PagedReport listPages = documentListPages(QStringLiteral("TISK"), rows);
    // The pairs hold pointers, so the loop works on the reports above and not on copies. Pages
    // asked for from the end mean that the cash book has to know the running balance at a page's
    // first row without having been asked for the pages before it.
    for (auto [whole, paged] : {std::pair{&book, &bookPages}, std::pair{&list, &listPages}}) {
        ASSERT_EQ(paged->pageCount(), whole->pages.size());
        ASSERT_GT(paged->pageCount(), 5u);
        // p is unsigned: it is compared before it is lowered, so the body sees the last index down
        // to 0 and the loop stops without needing a negative value.
        for (std::size_t p = paged->pageCount(); p-- > 0;)
            expectSameItems(paged->page(p), whole->pages[p], p);
    }
}

TEST(Fonts, LayoutFamiliesMapToInstalledFontsOfTheirMetrics)
{
    EXPECT_EQ(installedFamily(QStringLiteral("Arial")), "Liberation Sans");
    EXPECT_EQ(installedFamily(QStringLiteral("Courier New")), "Liberation Mono");
    EXPECT_EQ(installedFamily(QStringLiteral("Tahoma")), "Tahoma") << "Wine's Tahoma of fonts-wine";
    // Every fixed text of the three reports stays within its box, for
    // amounts up to the legal limit of a cash payment.
    VoucherPrint v = voucherOf({line(270000, 21, 223140.50, 46859.50), line(1, 10)});
    v.signatures = true;
    const std::vector<SelectionRow> rows = {row("2024000001", "V", 99999.99)};
    const Report reports[] = {voucherReport(v), documentListReport(documentListTitle(march(false)), rows),
                              cashBookReport(cashBookHeading(march(false), QStringLiteral("01")), {-99999, 1e6}, rows)};
    // Wrapping items and those named text and amountInWords are passed over; the other texts are
    // measured as one line. 0.01 mm is left for rounding.
    for (const Report &r : reports)
        for (const Item &item : r.pages[0].items)
            if (item.kind == ItemKind::Text && !item.wrap && item.name != "text" && item.name != "amountInWords") {
                EXPECT_LE(textWidthMm(item.text, item.font), item.box.width() + 0.01)
                    << item.name.toStdString() << ": " << item.text.toStdString();
            }
}

// Where a text's letters can be: its own width at its alignment and the
// height of its line; a wrapped text the lines it wraps into.
QRectF inkOf(const Item &item)
{
    // A right-aligned text 20 mm wide in a box from 45 to 195 mm begins at 175, a centred one at
    // 110. The rectangle starts at the top of the box whatever the vertical alignment is.
    const QSizeF size = item.wrap ? wrappedSizeMm(item.text, item.font, item.box.width())
                                  : QSizeF(textWidthMm(item.text, item.font), lineHeightMm(item.font));
    double left = item.box.left();
    if (item.align & Qt::AlignRight)
        left = item.box.right() - size.width();
    else if (item.align & Qt::AlignHCenter)
        left = item.box.center().x() - size.width() / 2;
    return QRectF(left, item.box.top(), size.width(), size.height());
}

// Every text fits its box and the paper, and no two texts meet. A line's
// height includes the descent below the baseline, where figures and
// capitals have no ink: lines may share up to 0.3 mm of it.
void expectEveryTextInItsOwnPlace(const Report &r, const std::string &what)
{
    constexpr double kShared = 0.3;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        std::vector<const Item *> texts;
        for (const Item &item : r.pages[p].items)
            if (item.kind == ItemKind::Text && !item.text.isEmpty())
                texts.push_back(&item);
        for (const Item *item : texts) {
            const QRectF ink = inkOf(*item);
            const std::string name = what + " page " + std::to_string(p + 1) + " " + item->name.toStdString() + " \"" +
                                     item->text.toStdString() + "\"";
            EXPECT_LE(ink.width(), item->box.width() + 0.01) << name << " is wider than its box";
            EXPECT_LE(ink.height(), item->box.height() + 0.01) << name << " is taller than its box";
            EXPECT_TRUE(QRectF(0, 0, 210, 297).contains(item->box)) << name << " leaves the paper";
            EXPECT_GE(item->font.points, 5) << name << " shrunk past reading";
        }
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                // Texts side by side or stacked give an empty or flat rectangle. One 5 mm wide and
                // 0.2 mm high passes as shared descent, one 0.4 mm high fails.
                const QRectF meet = inkOf(*texts[i]).intersected(inkOf(*texts[j]));
                EXPECT_FALSE(meet.width() > 0.01 && meet.height() > kShared)
                    << what << " page " << p + 1 << ": " << texts[i]->name.toStdString() << " \""
                    << texts[i]->text.toStdString() << "\" runs into " << texts[j]->name.toStdString() << " \""
                    << texts[j]->text.toStdString() << "\"";
            }
    }
}

// The longest texts the columns hold (text 60, predko 30, identifik 60,
// vystavil 30, accounts 15, dic 12 characters).
const QString kLongestText = QStringLiteral("ÚHRADA ZÁLOHY ZA DODÁVKU MATERIÁLU DLE SMLOUVY Č. 2024/000123");
const QString kLongestPredko = QStringLiteral("PHM NAFTA MOTOROVÁ SLUŽEBNÍ VŮZ");

VoucherLine widestLine(double kc, int dph, double zakl, double dan)
{
    VoucherLine l = line(kc, dph, zakl, dan);
    l.text = kLongestText;
    // kLongestPredko has 31 characters, one more than the column holds, so its last letter is cut
    // here; the selection rows of the Layout test take it whole.
    l.predko = kLongestPredko.left(30);
    l.phm = -12345.67;
    l.identifik = QStringLiteral("Společenství vlastníků jednotek domu Žerotínovo náměstí 1234");
    l.vystavil = QStringLiteral("Marie Dvořáková-Šťastná, DiS.");
    l.ucet1 = QStringLiteral("311000123456789");
    l.ucet2 = QStringLiteral("604000123456789");
    l.nstredisko = QStringLiteral("0001");
    l.dic = QStringLiteral("CZ1234567890");
    l.eet = QStringLiteral("A");
    l.kasa = QStringLiteral("POKLADNA10");
    l.provoz = QStringLiteral("1234567890");
    l.bkp = QStringLiteral("ABCDEF01-23456789-ABCDEF01-23456789-ABCDEF01");
    l.pkp = QString(344, QLatin1Char('W'));
    l.rezim = QStringLiteral("1");
    l.datum = QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59));
    return l;
}

TEST(Layout, TheWidestValuesFitTheirBoxesAndNoTextRunsIntoAnother)
{
    // Line amounts up to 99 999 999 Kč, three lines to a voucher.
    const double top = 99999999;
    // Base and VAT add up to the line amount: 82644627.27 + 17355371.73 = 99999999. Three such
    // lines bring the total to 299999997.
    const double base21 = 82644627.27, vat21 = 17355371.73;
    VoucherPrint v = voucherOf(
        {widestLine(top, 21, base21, vat21), widestLine(top, 21, base21, vat21), widestLine(top, 21, base21, vat21)});
    v.firm = {QStringLiteral("Stavební firma Profi Šťastný a spol., veřejná obchodní společnost"),
              QStringLiteral("Nábřeží Kapitána Jaroše 1234/56"), QStringLiteral("170 00 Praha 7 - Holešovice"),
              QStringLiteral("12345678"), QStringLiteral("1234567890")};
    v.memo = memoText({QStringLiteral("Provozovna: Nákupní centrum Šestka, Fascinace 1234/5, 161 00 Praha 6"),
                       QStringLiteral("Zapsáno v obchodním rejstříku vedeném Městským soudem v Praze, oddíl A, "
                                      "vložka 123456. Bankovní spojení 123456789/0100."),
                       QStringLiteral("Tel. +420 123 456 789, e-mail pokladna@firma-profi.cz")});
    v.accountsOnVoucher = true;
    v.signatures = true;
    // Copied after firm, memo and settings are in place, so the negative voucher keeps them. Its
    // lines get a fik, which puts the FIK in the second EET line where v prints the PKP.
    VoucherPrint storno = v;
    for (VoucherLine &l : storno.lines) {
        l.kc = -top;
        l.dph = 0;
        l.zakl = -top;
        l.dan = 0;
        l.fik = QStringLiteral("b3a09b52-7c87-4014-a496-4c7a53cf9125-ff");
    }
    // One line prints its amount in bold and leaves the totals empty; made an expenditure without
    // accounts, it also takes the other title and the TYP form of the note.
    VoucherPrint one = v;
    one.lines.resize(1);
    one.lines[0].pohyb = QStringLiteral("V");
    one.accountsOnVoucher = false;
    // The amount in words beside a note of an ordinary line.
    VoucherPrint words = voucherOf({line(999999, 21, 826445.45, 173553.55)});
    VoucherPrint millions = voucherOf({line(5020193, 0, 5020193), line(-871272.83, 0, -871272.83)});

    // Balances of a cash book up to 9 999 999 999.99 either way.
    std::vector<SelectionRow> rows;
    for (const char *pohyb : {"P", "V", "V", "P", "P", "V"}) {
        // rows.size() is read before the push, so the first four rows carry +top and the last two
        // -top. From an opening of 9999999999.99 - top the first row lifts the balance to
        // 9999999999.99; from the negative opening the third row takes it down to -9999999999.99.
        SelectionRow r = row("2026999999", pohyb, rows.size() < 4 ? top : -top, 28, 23);
        r.text = kLongestText;
        r.predko = kLongestPredko;
        r.poradovec = QStringLiteral("FV-2026/0012345");
        rows.push_back(r);
    }
    const CashBookHeading heading = cashBookHeading(march(false), QStringLiteral("001 Prodejna Praha Holešovice"));
    const Report reports[] = {
        voucherReport(v),
        voucherReport(storno),
        voucherReport(one),
        voucherReport(words),
        voucherReport(millions),
        documentListReport(documentListTitle(march(false)), rows),
        cashBookReport(heading, {9999999999.99 - top, -9999999999.99}, rows),
        cashBookReport(heading, {-9999999999.99 + top, 9999999999.99}, rows),
    };
    // Read by the same index as reports, so both lists must keep one order and one length.
    const char *names[] = {"voucher", "storno", "one line", "words", "millions", "list", "book +", "book -"};
    // A running balance in the millions beside a receipt prints in full size.
    const Report book = cashBookReport(heading, {1352908, 0}, {row("2024000001", "P", 999999)});
    EXPECT_EQ(textOf(book, "receiptAmount"), "999999.00");
    // 1352908 + 999999 = 2352907. The fonts below are the unshrunk 8 points, which means that the
    // figure fits its column without being made smaller.
    EXPECT_EQ(textOf(book, "balance"), "2352907.00");
    EXPECT_EQ(book.find(0, "balance")->font, (FontStyle{"Tahoma", 8, true, false}));
    EXPECT_EQ(book.find(0, "receiptAmount")->font, (FontStyle{"Tahoma", 8, true, false}));
    expectEveryTextInItsOwnPlace(book, "book of millions");
    for (std::size_t i = 0; i < std::size(reports); ++i) {
        // A report without pages would pass the next call unseen, since that loops over the pages.
        ASSERT_FALSE(reports[i].pages.empty()) << names[i];
        expectEveryTextInItsOwnPlace(reports[i], names[i]);
    }
}

// Waits without a time limit and returns standard output as text. A program that cannot be started
// gives an empty string, which the callers' searches for expected texts then report.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Pdf, EachReportReadsBackWithItsCzechTextsAndFontsEmbedded)
{
    QTemporaryDir dir;
    std::vector<SelectionRow> rows;
    // 150 rows at 60 a page need a third page for the last 30, which also has room for the sums.
    for (int i = 0; i < 150; ++i)
        rows.push_back(row("2024000001", i % 2 ? "P" : "V", 10));
    VoucherLine expenditure = line(121, 21, 100, 21);
    expenditure.pohyb = QStringLiteral("V");
    const struct {
        const char *file;
        Report report;
        int pages;
        QStringList texts;
    } cases[] = {
        {"doklad.pdf",
         voucherReport(voucherOf({line(121, 21, 100, 21)})),
         1,
         {"Příjmový pokladní doklad", "Přijato od: Jan Novák", "Pekárna Šťastný s.r.o.", "(stodvacetjeden Kč)",
          "Rekapitulace DPH", "Základ DPH snižená:"}},
        {"vydaj.pdf", voucherReport(voucherOf({expenditure})), 1, {"Výdajový pokladní doklad", "Převzal: "}},
        {"seznam.pdf",
         documentListReport(documentListTitle(march(true)), rows),
         3,
         {"TISK DOKLADŮ :", "1. 3. 24 31. 3. 24", "Nákup kancelářských potřeb", "CELKEM ZA VYBRANÉ DOKLADY",
          "Strana: 3"}},
        {"kniha.pdf",
         cashBookReport(cashBookHeading(march(false), QStringLiteral("01")), {10, 20}, {}),
         1,
         {"POKLADNÍ KNIHA - středisko: 01", "POČÁTEČNÍ STAV POKLADNY", "KONEČNÝ STAV POKLADNY", "příjm.PD"}},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // An empty string means success, anything else tells of an error; the missing folder at
        // the end tests that side.
        ASSERT_EQ(writePdf(c.report, path), QString());
        // -layout keeps texts of one printed line together, and the last - sends the text to
        // standard output, where run picks it up.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        for (const QString &t : c.texts)
            EXPECT_TRUE(text.contains(t)) << c.file << ": " << t.toStdString() << "\n" << text.toStdString();
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        // The line break after the number matters: without it, 1 would also match 12 pages.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages))))
            << c.file << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("A4"))) << info.toStdString();
        // pdffonts heads its table with a line of titles and a line of dashes; mid(2) passes over
        // both.
        const QStringList fonts = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n')).mid(2);
        for (const QString &f : fonts)
            if (!f.trimmed().isEmpty()) {
                // Read from the end of the row: three yes/no columns (embedded, subset, unicode)
                // and the two numbers of the font object. The first of the three must be yes; the
                // other two are free.
                EXPECT_TRUE(
                    f.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))))
                    << c.file << " not embedded: " << f.toStdString();
            }
    }
    EXPECT_NE(writePdf(cases[0].report, dir.filePath(QStringLiteral("missing/folder/x.pdf"))), QString());
}

// The widths a face's own advances give a text, in millimetres.
double advancesMm(const QString &fontFile, const QString &text, double points)
{
    // At a size of 1000 pixels the advances come in thousandths of the em. An advance sum of 5000
    // at 10 points is 5000 / 1000 * 10 = 50 points, and 50 * 25.4 / 72 = 17.64 mm.
    const QRawFont raw(fontFile, 1000);
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    double width = 0;
    for (const QPointF &advance : raw.advancesForGlyphIndexes(glyphs))
        width += advance.x();
    return width / 1000 * points * 25.4 / 72;
}

// The dark pixels of a rendered page between two heights in millimetres.
int inkBetween(const QImage &page, double dotsPerMm, double top, double bottom)
{
    // Counts over the full page width, with the bottom row left out, and takes a pixel as dark
    // below the middle of the grey scale. Both heights must lie on the page, since the rows are
    // not checked against the image's height.
    int dark = 0;
    for (int y = static_cast<int>(top * dotsPerMm); y < static_cast<int>(bottom * dotsPerMm); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

TEST(Pdf, BoldTahomaPrintsTheBoldFaceAndEveryTextReadsBackAsItsLetters)
{
    // Wine's Tahoma Bold has the advances of Tahoma Bold: the print measures
    // by them, and they differ from the regular face's.
    const QString text = QStringLiteral("Stavební firma Profi, SOUČET ZA VYBRANÉ DOKLADY 1452908.00");
    const FontStyle regular{QStringLiteral("Tahoma"), 10, false, false};
    const FontStyle bold{QStringLiteral("Tahoma"), 10, true, false};
    // The width is measured straight from the installed font file, apart from the font lookup of
    // the reports, so a wrong face chosen there shows.
    const double regularWidth = advancesMm(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"), text, 10);
    const double boldWidth = advancesMm(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"), text, 10);
    // At least 8 % between the faces makes the 0.5 % tolerance below tell them apart.
    EXPECT_GT(boldWidth, regularWidth * 1.08);
    EXPECT_NEAR(textWidthMm(text, regular), regularWidth, regularWidth * 0.005);
    EXPECT_NEAR(textWidthMm(text, bold), boldWidth, boldWidth * 0.005);

    // The same text regular, bold and bold italic: the bold face is
    // embedded, its strokes print wider, and the text extracts as typed.
    Report report;
    report.pages.emplace_back();
    const FontStyle boldItalic{QStringLiteral("Tahoma"), 10, true, true};
    const FontStyle styles[] = {regular, bold, boldItalic};
    // Boxes at 20, 40 and 60 mm, 10 mm high; the strips counted below take 1 mm more on either
    // side.
    for (int i = 0; i < 3; ++i) {
        Item item;
        item.text = text;
        item.font = styles[i];
        item.box = QRectF(10, 20 + 20 * i, 190, 10);
        report.pages[0].items.push_back(item);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bold.pdf"));
    ASSERT_EQ(writePdf(report, path), QString());
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("WineTahomaBold\\s+CID TrueType\\s+\\S+\\s+yes"))))
        << fonts.toStdString();
    const QString extracted = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_EQ(extracted.count(text), 3) << extracted.toStdString();
    // The text contains fi twice (firma, Profi). As the ligature U+FB01 it would look right on
    // paper but extract as another character; U+FB02 is the fl pair.
    EXPECT_FALSE(extracted.contains(QChar(0xFB01)) || extracted.contains(QChar(0xFB02))) << extracted.toStdString();

    // -singlefile keeps the page number out of the name, so the image is bold.png, as read below.
    // At 300 dots an inch one millimetre is 11.8 pixels.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("bold"))});
    const QImage page(dir.filePath(QStringLiteral("bold.png")));
    ASSERT_FALSE(page.isNull());
    const double dotsPerMm = 300 / 25.4;
    const int regularInk = inkBetween(page, dotsPerMm, 19, 31);
    const int boldInk = inkBetween(page, dotsPerMm, 39, 51);
    const int boldItalicInk = inkBetween(page, dotsPerMm, 59, 71);
    // A strip without print would make the two ratios below say nothing, so the regular text must
    // have left a fair number of dark pixels first.
    ASSERT_GT(regularInk, 1000);
    // Tahoma Bold's stems are nearly twice the regular ones.
    EXPECT_GT(boldInk, regularInk * 1.5) << regularInk << " " << boldInk;
    EXPECT_GT(boldItalicInk, regularInk * 1.5) << regularInk << " " << boldItalicInk;
}

}  // namespace

int main(int argc, char **argv)
{
    // The application must exist before fonts are looked up or pages painted, and it lives until
    // the tests are through; that is why the tests bring a main of their own.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
