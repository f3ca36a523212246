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

QJsonObject readBack(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READBACK_SCRIPT), path});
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

TEST(ExportWidths, SpreadsheetAndDocumentColumnsTakeTheGridsExportWidths)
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

    QList<int> docxWidths;
    for (const QJsonValue &w : readBack(docx).value(QStringLiteral("widths")).toArray())
        docxWidths << w.toInt();
    EXPECT_EQ(docxWidths, pixels);
    // Excel counts characters of about seven pixels (the reader adds its padding).
    const QJsonObject xlsxWidths = readBack(xlsx).value(QStringLiteral("widths")).toObject();
    EXPECT_NEAR(xlsxWidths.value(QStringLiteral("D")).toDouble(), 230 / 7.0, 1.5);
    EXPECT_NEAR(xlsxWidths.value(QStringLiteral("A")).toDouble(), 30 / 7.0, 1.5);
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
