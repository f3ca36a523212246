// The cash book of a 20,000-line selection of a million-line cash book
// rendered to a PDF, as a ratio to a bare loop that draws the same texts at
// the same places into a QPdfWriter in the same run; budget 1.5. The time
// until the preview has its first page is shown for information.
//
//   printing-bench [--database NAME] [--lines N] [benchmark options]
//
// The database (default "bench_pokladna") is created from db/schema.sql and
// filled by pokladna-gen when it holds fewer than N lines (default 1000000).
// The server comes from POKLADNA_TEST_DB_* (see scripts/db).

#include "benchdb/benchdb.h"
#include "benchdb/medianreporter.h"
#include "printing/cashbook.h"
#include "printing/fonts.h"
#include "printing/render.h"
#include "register/listmodel.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>

namespace {

constexpr std::size_t kSelectionLines = 20000;
constexpr double kBudget = 1.5;

// What the bare loop draws: the same texts, rules and shades at the same
// places, already in device units.
struct DrawStep {
    int page = 0;
    printing::ItemKind kind = printing::ItemKind::Text;
    QRectF box;
    QString text;
    QFont font;
    int flags = 0;
    QColor colour;
};

std::vector<DrawStep> drawSteps(const printing::Report &report, double dotsPerMm)
{
    std::vector<DrawStep> steps;
    for (std::size_t p = 0; p < report.pages.size(); ++p)
        for (const printing::Item &item : report.pages[p].items) {
            DrawStep s;
            s.page = static_cast<int>(p);
            s.kind = item.kind;
            s.box = QRectF(item.box.x() * dotsPerMm, item.box.y() * dotsPerMm, item.box.width() * dotsPerMm,
                           item.box.height() * dotsPerMm);
            s.text = item.text;
            s.font = printing::paintFont(item.font);
            s.flags = static_cast<int>(item.align) | Qt::AlignTop | (item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
            s.colour = item.kind == printing::ItemKind::Rect ? item.fill : item.colour;
            if (item.kind != printing::ItemKind::Text || !item.text.isEmpty())
                steps.push_back(std::move(s));
        }
    return steps;
}

void preparePdf(QPdfWriter &writer)
{
    writer.setResolution(1200);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void bareLoop(const std::vector<DrawStep> &steps, const QString &path)
{
    QPdfWriter writer(path);
    preparePdf(writer);
    QPainter painter(&writer);
    int page = 0;
    QFont font;
    for (const DrawStep &s : steps) {
        if (s.page != page) {
            writer.newPage();
            page = s.page;
        }
        switch (s.kind) {
        case printing::ItemKind::Text:
            if (s.font != font) {
                font = s.font;
                painter.setFont(font);
            }
            painter.drawText(s.box, s.flags, s.text);
            break;
        case printing::ItemKind::Rect: painter.fillRect(s.box, s.colour); break;
        case printing::ItemKind::Line: painter.drawLine(s.box.topLeft(), s.box.bottomRight()); break;
        case printing::ItemKind::Image: break;
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchdb::Options options = benchdb::parseArguments(argc, argv);
    std::vector<char *> &rest = options.rest;
    int restCount = static_cast<int>(rest.size());

    db::Connection c;
    registry::CashBookModel selection({}, QColor());
    printing::SelectionPeriod period;
    period.period.from = QDate(2001, 1, 1);
    period.period.to = QDate(2025, 12, 31);
    period.byDocumentDate = true;
    try {
        benchdb::prepare(options, "printing-bench");
        c.connect(benchdb::serverOptions(options.database));
        c.execute("set sql_mode=\"\"");
        // The newest 20,000 lines of centre 01 as the main window selects them.
        auto first = c.query("select zedne from pokladna where stredisko = '01' order by zedne desc limit 1 offset " +
                             std::to_string(kSelectionLines - 1));
        if (first.next())
            period.period.from = QDate::fromString(QString::fromStdString(first.text("zedne")), Qt::ISODate);
        const registry::Statement s = registry::selectionForPeriod(QStringLiteral("01"), period.period,
                                                                   registry::PeriodColumn::VoucherDate, QString());
        selection.setRows(c.query(s.sql, s.params));
    } catch (const std::exception &e) {
        std::cerr << "printing-bench: " << e.what() << "\n";
        return 1;
    }
    std::vector<printing::SelectionRow> rows = printing::selectionRows(selection);
    const printing::CashBookBalances balances = printing::cashBookBalances(c, QStringLiteral("01"), period);
    const printing::CashBookHeading heading = printing::cashBookHeading(period, QStringLiteral("01"));

    QTemporaryDir dir;
    const QString reportPdf = dir.filePath(QStringLiteral("kniha.pdf"));
    const QString barePdf = dir.filePath(QStringLiteral("holy.pdf"));
    const printing::Report sample = printing::cashBookReport(heading, balances, rows);
    const std::vector<DrawStep> steps = drawSteps(sample, 1200 / 25.4);
    std::cout << rows.size() << " selected lines, " << sample.pages.size() << " pages, " << steps.size()
              << " drawing steps\n";

    struct Case {
        const char *name;
        double budget;  // of the bare loop; 0 = for information only
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"bare_loop_pdf", 0, [&] { bareLoop(steps, barePdf); }},
        {"cash_book_pdf", kBudget,
         [&] {
             const printing::Report r = printing::cashBookReport(heading, balances, printing::selectionRows(selection));
             printing::writePdf(r, reportPdf);
         }},
        {"cash_book_balances", 0, [&] { printing::cashBookBalances(c, QStringLiteral("01"), period); }},
        {"cash_book_balances_entry_time", 0,
         [&] {
             printing::cashBookBalances(c, QStringLiteral("01"), {period.period, false});
         }},
        {"preview_first_page", 0,
         [&] {
             const printing::Report r =
                 printing::cashBookReport(heading, printing::cashBookBalances(c, QStringLiteral("01"), period),
                                          printing::selectionRows(selection));
             QPrinter printer(QPrinter::HighResolution);
             printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                               QPageLayout::Millimeter));
             printer.setFullPage(true);
             QPrintPreviewWidget preview(&printer);
             QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &preview,
                              [&r](QPrinter *target) { printing::paintReport(r, *target); });
             preview.show();
             while (preview.pageCount() == 0)
                 QCoreApplication::processEvents();
         }},
    };
    for (const Case &k : cases) {
        k.run();  // warm the caches and the fonts
        benchmark::RegisterBenchmark(k.name,
                                     [&k](benchmark::State &state) {
                                         for (auto _ : state)
                                             k.run();
                                     })
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }

    benchmark::Initialize(&restCount, rest.data());
    benchdb::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double bare = reporter.medians["bare_loop_pdf"];
    bool withinBudget = true;
    std::cout << "\nMedian as a ratio to the bare loop (" << std::fixed << std::setprecision(1) << bare << " ms):\n";
    for (const Case &k : cases) {
        if (std::string(k.name) == "bare_loop_pdf" || !reporter.medians.count(k.name))
            continue;
        const double ratio = reporter.medians[k.name] / bare;
        const bool ok = k.budget == 0 || ratio <= k.budget;
        withinBudget = withinBudget && ok;
        std::cout << "  " << std::left << std::setw(30) << k.name << std::right << std::setw(8) << std::setprecision(3)
                  << ratio << "  (" << std::setprecision(1) << reporter.medians[k.name] << " ms";
        if (k.budget > 0)
            std::cout << ", budget " << std::setprecision(2) << k.budget << (ok ? ", ok" : ", OVER");
        std::cout << ")\n";
    }
    return withinBudget ? 0 : 1;
}
