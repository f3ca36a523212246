// Every export format written from a table with Czech texts and read back by
// a reader that shares nothing with the program (openpyxl, python-docx,
// gnumeric's ssconvert, unrtf, xmllint): the same lines and cells, the
// header, the footer and the date.
#include "reference/exporttable.h"
#include "reference/typecolumns.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace reference;

namespace {

TypeRow row(std::initializer_list<std::pair<const char *, QString>> values)
{
    TypeRow r;
    for (const auto &[field, value] : values)
        r.setValue(QLatin1String(field), value);
    return r;
}

// Two centres' types as the all-centres grid shows them; texts that each
// format must carry: diacritics, a dash, the separators and quotes of CSV,
// SYLK and RTF, markup characters.
ExportTable fixture()
{
    const std::vector<TypeRow> rows{
        row({{"stredisko", "01"},
             {"typ", "P"},
             {"zkratka", "TH"},
             {"sazba", "0"},
             {"popis", "Tržba hotově"},
             {"pokladna", "211100"},
             {"zaklad", "602100"},
             {"dph", "343100"},
             {"zaok", "648100"},
             {"koddp", "A1"},
             {"vs", "N"},
             {"eet", "A"}}),
        row({{"stredisko", "01"},
             {"typ", "V"},
             {"zkratka", "PHM"},
             {"sazba", "V"},
             {"popis", "Výdej – PHM; \"Natural\""},
             {"pokladna", "211100"},
             {"zaklad", "501300"},
             {"dph", "343200"},
             {"zaok", "548100"},
             {"vs", "A"},
             {"eet", "N"}}),
        row({{"stredisko", "02"},
             {"typ", "V"},
             {"zkratka", "ŠKO"},
             {"sazba", "S"},
             {"popis", "Úklid, čištění {kanceláře} & <sklad> \\ Žďár"},
             {"pokladna", "211200"},
             {"zaklad", "518"},
             {"dph", "343"},
             {"zaok", "548"},
             {"koddp", "ř"},
             {"vs", "N"},
             {"eet", "N"}}),
    };
    QList<GridColumn> columns = typeGridColumns();
    columns << centreColumn();
    return typeExportTable(rows, columns, QDate(2026, 12, 14));
}

QList<QStringList> expectedLines(const ExportTable &t)
{
    QList<QStringList> lines{{t.header}};
    QStringList titles;
    for (const ExportColumn &c : t.columns)
        titles << c.title;
    lines << titles;
    for (QStringList r : t.rows) {
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
        lines << r;
    }
    lines << QStringList{t.footer} << QStringList{t.dateLine()};
    return lines;
}

// The fixture's column of a field.
int columnOf(const char *field)
{
    const QList<GridColumn> columns = typeGridColumns() << centreColumn();
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).field == QLatin1String(field))
            return static_cast<int>(i);
    ADD_FAILURE() << field;
    return 0;
}

QJsonObject readBack(const QString &path, const QStringList &options = {})
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(READBACK_SCRIPT)} << options << path);
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QList<QStringList> lines(const QJsonObject &o)
{
    QList<QStringList> out;
    for (const QJsonValue &line : o.value(QStringLiteral("lines")).toArray()) {
        QStringList cells;
        for (const QJsonValue &c : line.toArray())
            cells << c.toString();
        out << cells;
    }
    return out;
}

}  // namespace

class ExportFormats : public testing::TestWithParam<ExportFormat> {};

TEST_P(ExportFormats, ReadBackByAnIndependentReaderGivesTheSameLinesAndCells)
{
    const testsupport::TempFolder dir("reference-export");
    const ExportTable table = fixture();
    const QString path = QString::fromStdString(dir / "typy.") + fileSuffix(GetParam());
    writeExport(GetParam(), table, path);
    const QJsonObject read = readBack(path);
    const QList<QStringList> got = lines(read);
    const QList<QStringList> want = expectedLines(table);
    ASSERT_EQ(got.size(), want.size()) << QJsonDocument(read).toJson().toStdString();
    // A spreadsheet reading CSV or DIF types its cells: the centre "01" is the number 1 there.
    const bool typed = GetParam() == ExportFormat::Csv || GetParam() == ExportFormat::Dif;
    for (qsizetype i = 0; i < want.size(); ++i) {
        QStringList expected = want.at(i);
        for (QString &cell : expected) {
            bool number = false;
            const double value = cell.toDouble(&number);
            if (typed && number)
                cell = QString::number(value);
        }
        EXPECT_EQ(got.at(i), expected) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ExportFormats,
                         testing::Values(ExportFormat::Html, ExportFormat::Excel, ExportFormat::Word, ExportFormat::Csv,
                                         ExportFormat::Tab, ExportFormat::Rtf, ExportFormat::Dif, ExportFormat::Sylk),
                         [](const auto &test) { return fileSuffix(test.param).toStdString(); });

TEST(ExportWidths, SpreadsheetAndDocumentColumnsTakeAtLeastTheGridsExportWidths)
{
    const testsupport::TempFolder dir("reference-export");
    const ExportTable table = fixture();
    const QString docx = QString::fromStdString(dir / "typy.docx");
    const QString xlsx = QString::fromStdString(dir / "typy.xlsx");
    writeExport(ExportFormat::Word, table, docx);
    writeExport(ExportFormat::Excel, table, xlsx);

    QList<int> pixels;
    for (const ExportColumn &c : table.columns)
        pixels << c.width;
    EXPECT_EQ(pixels, QList<int>({30, 50, 50, 230, 70, 70, 70, 90, 65, 20, 15, 25}));

    // Word: twips, 15 to a pixel; wider where a text needs it, and all on the
    // width of a landscape A4 page within its margins.
    QList<int> docxWidths;
    for (const QJsonValue &w : readBack(docx).value(QStringLiteral("widths")).toArray())
        docxWidths << w.toInt();
    ASSERT_EQ(docxWidths.size(), pixels.size());
    int total = 0;
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        EXPECT_GE(docxWidths.at(i), pixels.at(i) * 15) << "column " << i;
        total += docxWidths.at(i);
    }
    EXPECT_LE(total, 16838 - 2 * 1134);
    // Excel counts characters of about seven pixels (the reader adds its padding).
    const QJsonObject xlsxWidths = readBack(xlsx).value(QStringLiteral("widths")).toObject();
    EXPECT_NEAR(xlsxWidths.value(QStringLiteral("D")).toDouble(), 230 / 7.0, 1.5);
    EXPECT_NEAR(xlsxWidths.value(QStringLiteral("A")).toDouble(), 30 / 7.0, 1.5);
}

// What a reader shows on paper (AbiWord printing to PDF): a landscape A4
// page with every column on it, and no title, code or account number
// wrapped inside its cell.
TEST(ExportPage, RtfAndWordPrintEveryColumnWholeOnALandscapeA4Page)
{
    const testsupport::TempFolder dir("reference-export");
    ExportTable table = fixture();
    // The widest an account can be (15 characters), and a description of
    // the column's 60 characters.
    table.rows[0][columnOf("pokladna")] = QStringLiteral("211100999999999");
    table.rows[1][columnOf("popis")] = QStringLiteral("Výdej pohonných hmot pro služební vozidla střediska Žďár n.S.");
    const QString titles = QStringLiteral(R"(^typ\s+zkratka\s+sazba\s+popis\s+pokladna\s+základ\s+DPH\s+)"
                                          R"(zaokrouhlení\s+kod DP\s+VS\s+EET\s+stř\.$)");
    for (const ExportFormat format : {ExportFormat::Rtf, ExportFormat::Word}) {
        SCOPED_TRACE(formatName(format).toStdString());
        const QString path = QString::fromStdString(dir / "typy.") + fileSuffix(format);
        writeExport(format, table, path);
        const QJsonObject paper = readBack(path, {QStringLiteral("--print")});
        const QJsonArray page = paper.value(QStringLiteral("page")).toArray();
        ASSERT_EQ(page.size(), 2);
        EXPECT_NEAR(page.at(0).toDouble(), 841.89, 1.0);  // A4 landscape, in points
        EXPECT_NEAR(page.at(1).toDouble(), 595.28, 1.0);
        EXPECT_EQ(paper.value(QStringLiteral("pages")).toInt(), 1);
        QStringList printed;
        for (const QJsonValue &line : paper.value(QStringLiteral("printed")).toArray())
            printed << line.toString();
        const std::string all = printed.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(printed.filter(QRegularExpression(titles)).size(), 1) << all;
        // Each row on one printed line, from its type to its flags.
        for (const char *row :
             {R"(^P\s+TH\s+0\s+Tržba hotově\s+211100999999999\s+602100\s+343100\s+648100\s+A1\s+N\s+A\s+01$)",
              R"(^V\s+ŠKO\s+S\s+.*211200\s+518\s+343\s+548\s+ř\s+N\s+N\s+02$)"})
            EXPECT_EQ(printed.filter(QRegularExpression(QString::fromUtf8(row))).size(), 1) << row << "\n" << all;
        // The long description may wrap; its accounts stay whole on the row's first line.
        EXPECT_EQ(printed
                      .filter(QRegularExpression(QStringLiteral(R"(^V\s+PHM\s+V\s+.*\s211100\s+501300\s+343200\s+)"
                                                                R"(548100\s+A\s+N\s+01$)")))
                      .size(),
                  1)
            << all;
    }
}

TEST(ExportText, ColumnsLineUpAndCzechTextsStayWhole)
{
    const testsupport::TempFolder dir("reference-export");
    const ExportTable table = fixture();
    const QString path = QString::fromStdString(dir / "typy.txt");
    writeExport(ExportFormat::Text, table, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList text = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(text.first(), table.header);
    const qsizetype titles = text.indexOf(QRegularExpression(QStringLiteral("typ .*")));
    ASSERT_GE(titles, 0);
    // Every row on its own line, each cell where its title starts.
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QString line = text.at(titles + 2 + r);
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const QString cell = table.rows.at(r).at(c);
            if (!cell.isEmpty()) {
                EXPECT_EQ(line.mid(text.at(titles).indexOf(table.columns.at(c).title), cell.size()), cell)
                    << line.toStdString();
            }
        }
    }
    EXPECT_TRUE(text.contains(table.footer));
    EXPECT_TRUE(text.contains(table.dateLine()));
}

TEST(ExportFiles, AFolderThatCannotBeWrittenIsReportedByEveryWriter)
{
    const testsupport::TempFolder dir("reference-export");
    for (const ExportFormat format : exportFormats()) {
        if (format == ExportFormat::Clipboard)
            continue;
        const QString path = QString::fromStdString(dir / "missing/typy.") + fileSuffix(format);
        EXPECT_THROW(writeExport(format, fixture(), path), std::runtime_error) << formatName(format).toStdString();
    }
}
