// The prints through the main window on a test database: "Tisk dokladu" on
// a stored EET voucher, "Tisk výběru" and the print menu's two items, the
// cash book greyed under a type filter. The preview is a stand-in that
// keeps the finished report.

#include "printing/preview.h"
#include "printing/voucher.h"
#include "printing/wiring.h"
#include "support/controls.h"
#include "support/mainwindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace printing;

// Fixture for the tests that go through the main window. folder is built from database.options(),
// so database has to stay declared before it. The window itself is not a member: each test holds
// it locally, so it is gone before the dialogs and previews it refers to.
class PrintingWiring : public ::testing::Test {
protected:
    db::Connection &c() { return database.connection(); }

    // Writes the settings file before the window is made, and hooks up printing before the window
    // starts. The callback captures this and keeps a copy of each whole report, so a test reads
    // its prints from previews in the order they were made.
    std::unique_ptr<MainWindow> start()
    {
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\nfir_Text=Pekárna Šťastný\r\n");
        auto w = makeWindow(folder, dialogs);
        attachPrinting(*w, [this](PagedReport &r) { previews.push_back(r.whole()); });
        EXPECT_TRUE(w->start());
        return w;
    }

    // A missing item gives a readable marker instead of a null dereference, so the comparison
    // fails with a clear text. A preview number out of range throws from at().
    QString text(std::size_t preview, const char *name, std::size_t page = 0) const
    {
        const Item *item = previews.at(preview).find(page, QString::fromLatin1(name));
        return item ? item->text : QStringLiteral("<not printed>");
    }

    testsupport::TestDatabase database;
    ProgramFolder folder{database.options()};
    ScriptedDialogs dialogs;
    std::vector<Report> previews;
};

TEST_F(PrintingWiring, VoucherPrintShowsTheFiscalCodeTheSenderStored)
{
    addLine(c(), {.pokdoklad = "2024010001", .kc = 121, .text = "Tržba EET"});
    // There is no where clause because the table holds just the one line added above. The amounts
    // agree with its total: 100 base + 21 tax = 121.
    c().execute("update pokladna set eet = 'A', kasa = 'K1', provoz = '11', bkp = 'B-1', pkp = 'P-1', dph = 21, "
                "zakl = 100, dan = 21");
    // The row carries the same till, premises and voucher number as the voucher line; the code in
    // fik is what the print must show.
    c().execute("insert into eet (idkasa, idprovoz, uctenka_cislo, fik) values ('K1', '11', '2024010001', "
                "'b3a09b52-7c87-4014-a496-4c7a53cf9125-ff')");
    auto w = start();
    ASSERT_GE(w->currentRow(shell::List::Selection), 0);
    control<QPushButton>(*w, "printVoucherButton")->click();
    // An assert, since the checks below index preview 0. On failure it prints what the dialogs
    // said, which usually tells why nothing was printed.
    ASSERT_EQ(previews.size(), 1u) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(text(0, "eetSecondLine"), "FIK: b3a09b52-7c87-4014-a496-4c7a53cf9125-ff");
    EXPECT_TRUE(text(0, "eetFirstLine").endsWith("/Pokladna: K1/Provoz: 11/Běžný režim/BKP: B-1"));
    EXPECT_EQ(text(0, "title"), "Příjmový pokladní doklad");
    EXPECT_EQ(text(0, "firm"), "Pekárna Šťastný");
    EXPECT_EQ(text(0, "base0"), " 0.00");
    EXPECT_EQ(text(0, "base21"), " 100.00");
    EXPECT_TRUE(dialogs.messages.empty());

    // A database error: its message, nothing printed, the voucher unchanged.
    c().execute("update pokladna set fik = 'puvodni'");
    // With the table renamed, the next print runs into a real database error. The value put into
    // pokladna.fik just before serves as a marker that a failed print must leave alone.
    c().execute("rename table eet to eet_jinde");
    control<QPushButton>(*w, "printVoucherButton")->click();
    EXPECT_EQ(previews.size(), 1u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Looks for the table's name only, so the test does not depend on the full wording of the
    // database message.
    EXPECT_TRUE(dialogs.messages[0].text.contains("eet")) << dialogs.messages[0].text.toStdString();
    auto r = c().query("select fik from pokladna");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("fik"), "puvodni");
}

TEST_F(PrintingWiring, NoVoucherToPrintIsToldAndNothingShown)
{
    auto w = start();
    // With no rows in the database the selection has no current row, which is reported as -1.
    ASSERT_EQ(w->currentRow(shell::List::Selection), -1);
    control<QPushButton>(*w, "printVoucherButton")->click();
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(dialogs.texts(), QStringList{kNoVoucherSelected});
}

TEST_F(PrintingWiring, SelectionPrintsAsListOrCashBookAndTheCashBookIsGreyedUnderATypeFilter)
{
    // Two lines for today's selection and one from 2023. The list's difference is 300 - 120.50 =
    // 179.50; the 2023 line stays out of it and reaches the cash book as its opening balance.
    addLine(c(), {.pokdoklad = "2024010001", .cidok = 1, .typ = "PT", .kc = 300});
    addLine(c(), {.pokdoklad = "2024010002", .cidok = 2, .pohyb = "V", .typ = "VN", .kc = 120.5});
    addLine(c(), {.pokdoklad = "2023000001",
                  .cidok = 3,
                  .kc = 1000,
                  .datum = QDateTime(QDate(2023, 1, 5), QTime(9, 0)),
                  .zedne = QDate(2023, 1, 5)});
    auto w = start();

    control<QPushButton>(*w, "printSelectionButton")->click();
    QMenu *menu = control<QMenu>(*w, "printMenu");
    control<QAction>(*w, "printAsListAction")->trigger();
    // One report from the button and one from the menu's list item. Both must give the same print,
    // so the loop runs the same checks on each.
    ASSERT_EQ(previews.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(text(i, "title").startsWith("TISK DOKLADŮ :  ")) << text(i, "title").toStdString();
        EXPECT_EQ(previews[i].findAll(0, "pokdoklad").size(), 2u) << "the selection's lines of today";
        EXPECT_EQ(text(i, "difference"), " 179.50");
    }

    // The call returns with the menu still open, so its state can be checked here and the menu
    // closed by hand.
    w->popUpPrintMenu();
    EXPECT_TRUE(menu->isVisible());
    QAction *cashBook = w->actions().printCashBook;
    EXPECT_TRUE(cashBook->isEnabled());
    menu->close();
    cashBook->trigger();
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_EQ(text(2, "title"), "POKLADNÍ KNIHA - středisko: 01");
    EXPECT_EQ(text(2, "opening"), "1 000.00") << "last year's cash before the period";
    EXPECT_EQ(text(2, "closing"), "1 179.50");
    QStringList balances;
    for (const Item *b : previews[2].findAll(0, "balance"))
        balances << b->text;
    // Running balance after each of today's lines: 1000 + 300 = 1300, then 1300 - 120.50 =
    // 1179.50. These are printed without the thousands space that the opening and closing amounts
    // have.
    EXPECT_EQ(balances, QStringList({"1300.00", "1179.50"}));

    w->showOneType();  // the selection filtered to the current line's type
    ASSERT_FALSE(w->typeFilter().isEmpty());
    // The menu is opened anew after each change of the filter, and the items' state is read while
    // it is up.
    w->popUpPrintMenu();
    EXPECT_FALSE(cashBook->isEnabled());
    EXPECT_TRUE(control<QAction>(*w, "printAsListAction")->isEnabled());
    menu->close();
    w->showAllTypes();
    w->popUpPrintMenu();
    EXPECT_TRUE(cashBook->isEnabled());
    menu->close();
}

// Counts the paint events a window receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the watched widget still paints itself.
        return false;
    }
};

// A report of numbered pages, each with a black block of 170 x 30 mm.
Report numberedPages(int count)
{
    Report report;
    report.title = QStringLiteral("Stránky");
    for (int n = 1; n <= count; ++n) {
        Page page;
        Item block;
        block.kind = ItemKind::Rect;
        block.box = QRectF(20, 40, 170, 30);
        block.fill = Qt::black;
        // Without an outline the black area is exactly the box, which the pixel count in the
        // preview test relies on.
        block.pen = Qt::NoPen;
        page.items.push_back(block);
        Item number;
        number.name = QStringLiteral("number");
        number.text = QStringLiteral("Strana %1").arg(n);
        number.box = QRectF(20, 20, 100, 10);
        // Gray is lighter than the threshold of that pixel count, so the page number adds nothing
        // to the black area.
        number.colour = Qt::gray;
        page.items.push_back(number);
        report.pages.push_back(page);
    }
    return report;
}

// The preview of a long report paints the pages in view only, and the keys
// and the page number take the cashier where asked.
TEST(Preview, PaintsOnlyThePagesInViewAndGoesWhereTheKeysSay)
{
    PagedReport report(numberedPages(40));
    ScriptedDialogs dialogs;
    PreviewWindow window(report, dialogs);
    PageView *view = window.view();
    std::set<int> painted;
    int lastShown = 0;
    // Page numbers here start at 1 and the range includes both ends.
    QObject::connect(view, &PageView::pagesShown, [&](int first, int last) {
        for (int p = first; p <= last; ++p)
            painted.insert(p);
        lastShown = last;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Runs the event loop for up to two seconds until the page has been reported. The set is never
    // emptied, so a page already seen answers at once.
    const auto shows = [&](int page) { return QTest::qWaitFor([&] { return painted.count(page) > 0; }, 2000); };
    ASSERT_TRUE(shows(1));
    EXPECT_EQ(view->pageCount(), 40);
    EXPECT_EQ(view->currentPage(), 1);
    EXPECT_EQ(window.findChild<QLineEdit *>("pageNumber")->text(), "1");
    EXPECT_LE(painted.size(), 2u) << "only the pages in view";

    // The page as painted: the block at the page's resolution, nothing else black.
    const QImage shot = view->viewport()->grab().toImage();
    int black = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            black += qGray(shot.pixel(x, y)) < 40 ? 1 : 0;
    // Millimetres to pixels. At 96 dpi, for example, it is about 3.78 dots per mm, so the block is
    // some 72,850 pixels and the 3 % tolerance some 2,190.
    const double dotsPerMm = view->pageDpi() / 25.4;
    const double block = 170 * dotsPerMm * 30 * dotsPerMm;
    EXPECT_NEAR(black, block, block * 0.03) << "at " << view->pageDpi() << " dpi";

    const auto press = [&](Qt::Key key) { QTest::keyClick(view, key); };
    struct Step {
        Qt::Key key;
        int page;
    };
    // Each step starts from the page the one before left: 1, 40, 1, 2, 3, 2. The order matters.
    for (const Step &step : {Step{Qt::Key_End, 40}, Step{Qt::Key_Home, 1}, Step{Qt::Key_PageDown, 2},
                             Step{Qt::Key_PageDown, 3}, Step{Qt::Key_PageUp, 2}}) {
        press(step.key);
        EXPECT_EQ(view->currentPage(), step.page) << "after key " << step.key;
        EXPECT_TRUE(shows(step.page)) << "page " << step.page;
    }
    auto *number = window.findChild<QLineEdit *>("pageNumber");
    EXPECT_EQ(number->text(), "2");
    number->setText("25");
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(view->currentPage(), 25);
    EXPECT_TRUE(shows(25));
    // Pages 1, 2, 3, 25 and 40 were visited; the limit leaves room for three neighbours that were
    // partly in view.
    EXPECT_LE(painted.size(), 8u) << "pages on the way were never painted";
    EXPECT_EQ(painted.count(10), 0u);

    // Zoomed in, the page stays; at the width of the window a page is taller
    // than the view, and PgDn goes a screen at a time without skipping any part.
    const int dpi = view->pageDpi();
    // Zooming by hand must also switch off the fit-page mode, checked below.
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(view->pageDpi(), dpi);
    EXPECT_EQ(view->currentPage(), 25);
    EXPECT_FALSE(window.findChild<QAction *>("fitPageAction")->isChecked());
    window.findChild<QAction *>("fitWidthAction")->trigger();
    EXPECT_EQ(view->currentPage(), 25);
    QScrollBar *bar = view->verticalScrollBar();
    int pagesSeen = 0;
    // Each press must move the bar forward, but by no more than the height of the view, or a strip
    // of the page would be skipped. The counter counts presses, not pages, and ends the loop if
    // page 27 is not reached within nine.
    for (int before = bar->value(); view->currentPage() < 27; before = bar->value()) {
        press(Qt::Key_PageDown);
        ASSERT_GT(bar->value(), before);
        ASSERT_LE(bar->value() - before, view->viewport()->height());
        ASSERT_LT(++pagesSeen, 10);
    }
    EXPECT_TRUE(shows(27));

    // Side by side, two pages to a row.
    window.findChild<QAction *>("facingModeAction")->trigger();
    press(Qt::Key_End);
    // The last row holds pages 39 and 40, and the current page is the first of the row; 40 shows
    // up as the last page in view.
    EXPECT_EQ(view->currentPage(), 39);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastShown == 40; }, 2000));
    window.reject();
}

// The real preview, driven from inside its own event loop: its pages, the
// main window still painting behind it, and "Uložit PDF" (Ctrl+S) through
// the file dialog.
TEST(Preview, ShowsThePagesAndSavesAPdfWhileTheWindowBehindKeepsPainting)
{
    QTemporaryDir dir;
    QWidget behind;
    behind.resize(300, 200);
    behind.show();
    PaintCount counter(&behind);
    ScriptedDialogs dialogs;

    VoucherLine l;
    l.pokdoklad = QStringLiteral("2024010001");
    l.pohyb = QStringLiteral("P");
    l.identifik = QStringLiteral("Jan Novák");
    l.kc = 121;
    VoucherPrint v;
    v.lines = {l};
    const Report report = voucherReport(v);
    const QString pdf = dir.filePath(QStringLiteral("doklad.pdf"));

    int pages = -1;
    bool saveOffered = false;
    // Both a log for the final check and the state of the poll: while it is empty, the preview has
    // not been met yet.
    QStringList steps;
    // Each step runs once the window it needs is up; the last one closes the preview.
    int polls = 0;
    // showPreview does not return until the preview is closed, so the test acts from timers. The
    // function captures itself by reference in order to queue its next run.
    std::function<void()> poll = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // A window that never comes must not hold the suite: give up, closing what is open.
        if (++polls > 5000) {
            ADD_FAILURE() << "the preview did not come up as expected: " << steps.join(',').toStdString();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            steps << QStringLiteral("file dialog");
            files->selectFile(pdf);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own version runs.
            static_cast<QDialog *>(files)->accept();
        } else if (auto *preview = qobject_cast<PreviewWindow *>(modal)) {
            if (steps.isEmpty()) {
                steps << QStringLiteral("preview");
                pages = preview->view()->pageCount();
                // Only asks for a repaint; the paint event arrives later, through the event loop
                // that the preview is running.
                behind.update();
                for (QAction *a : preview->actions())
                    if (a->text() == kSavePdf && a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_S)) {
                        saveOffered = true;
                        // Queued before the trigger, because the file dialog may keep trigger()
                        // from returning until it is closed, and this next poll is what closes it.
                        QTimer::singleShot(0, preview, [&poll] { poll(); });
                        a->trigger();
                        return;
                    }
            } else {
                preview->reject();
                return;
            }
        }
        QTimer::singleShot(10, poll);
    };
    const int paintsBefore = counter.paints;
    // Has to be queued before showPreview, which blocks.
    QTimer::singleShot(0, poll);
    showPreview(report, &behind, dialogs);

    EXPECT_EQ(steps, QStringList({"preview", "file dialog"}));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(saveOffered);
    EXPECT_GT(counter.paints, paintsBefore) << "the window behind painted while the preview was open";
    EXPECT_TRUE(dialogs.messages.empty());
    QProcess text;
    // Needs the pdftotext program on the path; "-" sends the text to standard output. If it cannot
    // start, the output is empty and the check fails.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(-1);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Příjmový pokladní doklad")));
}

}  // namespace

int main(int argc, char **argv)
{
    // Widgets need the application object first. It also takes Qt's own options out of the
    // arguments before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
