// The cash book of a 20,000-line selection of a million-line cash book
// rendered to a PDF, as a ratio to a bare loop that draws the same texts at
// the same places into a QPdfWriter in the same run; budget 1.5.
// Then the preview, interleaved with the whole report to a PDF: the time
// from the selection's rows to the first page shown, as a ratio to the
// whole report (budget 0.1), and the time until a page jumped to is shown
// (page 500 and the last page; budget 0.2 s).
//
//   printing-bench [--database NAME] [--lines N] [benchmark options]
//
// The database (default "bench_pokladna") is created from db/schema.sql and
// filled by pokladna-gen when it holds fewer than N lines (default 1000000).
// The server comes from POKLADNA_TEST_DB_* (see scripts/db).

#include "benchdb/benchdb.h"
#include "benchdb/medianreporter.h"
#include "printing/bands.h"
#include "printing/cashbook.h"
#include "printing/fonts.h"
#include "printing/previewwindow.h"
#include "printing/render.h"
#include "register/listmodel.h"
#include "shell/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iomanip>
#include <iostream>

namespace {

constexpr std::size_t kSelectionLines = 20000;
constexpr double kBudget = 1.5;
constexpr double kFirstPageBudget = 0.1;  // of the whole report to a PDF
constexpr double kJumpBudgetMs = 200;
constexpr int kJumpPage = 500;
constexpr int kPreviewRounds = 5;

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

// No message box may wait in a benchmark: a failure ends it.
class FailingDialogs : public shell::Dialogs {
public:
    int message(const shell::MessageRequest &request) override
    {
        std::cerr << "printing-bench: " << request.text.toStdString() << "\n";
        std::exit(1);
    }
    std::optional<QString> input(const shell::InputRequest &) override { return std::nullopt; }
};

// Runs the events until the view has painted the page, from 1.
void waitUntilShown(int page, const int &first, const int &last)
{
    QElapsedTimer limit;
    limit.start();
    while (!(first <= page && page <= last)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (limit.elapsed() > 60000) {
            std::cerr << "printing-bench: page " << page << " never shown\n";
            std::exit(1);
        }
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// In turns, so that a busy machine weighs on both alike: the whole report to
// a PDF, then the preview of the same rows up to its first page shown, then
// the jumps to a page. The window is the one a cashier gets (900 x 1000,
// the page fitted in).
bool previewAgainstWholeReport(const printing::CashBookHeading &heading, const printing::CashBookBalances &balances,
                               const registry::CashBookModel &selection, const QString &pdf)
{
    FailingDialogs dialogs;
    std::vector<double> whole, layout, first, jump, end;
    int pages = 0;
    for (int round = 0; round <= kPreviewRounds; ++round) {  // round 0 warms up
        QElapsedTimer t;
        t.start();
        {
            const printing::Report r = printing::cashBookReport(heading, balances, printing::selectionRows(selection));
            printing::writePdf(r, pdf);
        }
        const double wholeMs = static_cast<double>(t.nsecsElapsed()) / 1e6;

        t.restart();
        // As the print menu opens it.
        printing::PagedReport r = printing::cashBookPages(heading, balances, printing::selectionRows(selection));
        const double layoutMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        printing::PreviewWindow window(r, dialogs);
        int shownFirst = 0, shownLast = -1;
        QObject::connect(window.view(), &printing::PageView::pagesShown, [&](int f, int l) {
            shownFirst = f;
            shownLast = l;
        });
        window.show();
        waitUntilShown(1, shownFirst, shownLast);
        const double firstMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        pages = window.view()->pageCount();

        // As typed into the page number and confirmed with Enter.
        t.restart();
        auto *number = window.findChild<QLineEdit *>(QStringLiteral("pageNumber"));
        number->setText(QString::number(kJumpPage));
        emit number->returnPressed();
        waitUntilShown(kJumpPage, shownFirst, shownLast);
        const double jumpMs = static_cast<double>(t.nsecsElapsed()) / 1e6;

        t.restart();
        QKeyEvent endKey(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(window.view(), &endKey);
        waitUntilShown(pages, shownFirst, shownLast);
        const double endMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        window.close();
        if (round == 0)
            continue;
        whole.push_back(wholeMs);
        layout.push_back(layoutMs);
        first.push_back(firstMs);
        jump.push_back(jumpMs);
        end.push_back(endMs);
    }
    const double ratio = median(first) / median(whole);
    const bool firstOk = ratio <= kFirstPageBudget;
    const bool jumpOk = median(jump) <= kJumpBudgetMs && median(end) <= kJumpBudgetMs;
    std::cout << std::fixed << "\nPreview of the " << pages << "-page cash book, medians of " << kPreviewRounds
              << " interleaved rounds:\n"
              << "  whole report to PDF            " << std::setw(8) << std::setprecision(1) << median(whole) << " ms\n"
              << "  first page shown               " << std::setw(8) << median(first) << " ms  ratio "
              << std::setprecision(3) << ratio << "  (budget " << std::setprecision(2) << kFirstPageBudget
              << (firstOk ? ", ok" : ", OVER") << ")\n"
              << "    of which the page breaks     " << std::setw(8) << std::setprecision(1) << median(layout)
              << " ms\n"
              << "  page " << kJumpPage << " shown after the jump   " << std::setw(8) << std::setprecision(1)
              << median(jump) << " ms\n"
              << "  last page shown after End      " << std::setw(8) << median(end) << " ms  (budget " << kJumpBudgetMs
              << " ms" << (jumpOk ? ", ok" : ", OVER") << ")\n";
    return firstOk && jumpOk;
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
    withinBudget = previewAgainstWholeReport(heading, balances, selection, reportPdf) && withinBudget;
    return withinBudget ? 0 : 1;
}
