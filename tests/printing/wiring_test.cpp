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
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace printing;

class PrintingWiring : public ::testing::Test {
protected:
    db::Connection &c() { return database.connection(); }

    std::unique_ptr<MainWindow> start()
    {
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\nfir_Text=Pekárna Šťastný\r\n");
        auto w = makeWindow(folder, dialogs);
        attachPrinting(*w, [this](const Report &r) { previews.push_back(r); });
        EXPECT_TRUE(w->start());
        return w;
    }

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
    c().execute("update pokladna set eet = 'A', kasa = 'K1', provoz = '11', bkp = 'B-1', pkp = 'P-1', dph = 21, "
                "zakl = 100, dan = 21");
    c().execute("insert into eet (idkasa, idprovoz, uctenka_cislo, fik) values ('K1', '11', '2024010001', "
                "'b3a09b52-7c87-4014-a496-4c7a53cf9125-ff')");
    auto w = start();
    ASSERT_GE(w->currentRow(shell::List::Selection), 0);
    control<QPushButton>(*w, "printVoucherButton")->click();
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
    c().execute("rename table eet to eet_jinde");
    control<QPushButton>(*w, "printVoucherButton")->click();
    EXPECT_EQ(previews.size(), 1u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("eet")) << dialogs.messages[0].text.toStdString();
    auto r = c().query("select fik from pokladna");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("fik"), "puvodni");
}

TEST_F(PrintingWiring, NoVoucherToPrintIsToldAndNothingShown)
{
    auto w = start();
    ASSERT_EQ(w->currentRow(shell::List::Selection), -1);
    control<QPushButton>(*w, "printVoucherButton")->click();
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(dialogs.texts(), QStringList{kNoVoucherSelected});
}

TEST_F(PrintingWiring, SelectionPrintsAsListOrCashBookAndTheCashBookIsGreyedUnderATypeFilter)
{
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
    ASSERT_EQ(previews.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(text(i, "title").startsWith("TISK DOKLADŮ :  ")) << text(i, "title").toStdString();
        EXPECT_EQ(previews[i].findAll(0, "pokdoklad").size(), 2u) << "the selection's lines of today";
        EXPECT_EQ(text(i, "difference"), " 179.50");
    }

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
    EXPECT_EQ(balances, QStringList({"1300.00", "1179.50"}));

    w->showOneType();  // the selection filtered to the current line's type
    ASSERT_FALSE(w->typeFilter().isEmpty());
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
        return false;
    }
};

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
    QStringList steps;
    // Each step runs once the window it needs is up; the last one closes the preview.
    int polls = 0;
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
            static_cast<QDialog *>(files)->accept();
        } else if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
            if (steps.isEmpty()) {
                steps << QStringLiteral("preview");
                pages = preview->findChild<QPrintPreviewWidget *>()->pageCount();
                behind.update();
                for (QAction *a : preview->actions())
                    if (a->text() == kSavePdf && a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_S)) {
                        saveOffered = true;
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
    QTimer::singleShot(0, poll);
    showPreview(report, &behind, dialogs);

    EXPECT_EQ(steps, QStringList({"preview", "file dialog"}));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(saveOffered);
    EXPECT_GT(counter.paints, paintsBefore) << "the window behind painted while the preview was open";
    EXPECT_TRUE(dialogs.messages.empty());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(-1);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Příjmový pokladní doklad")));
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
