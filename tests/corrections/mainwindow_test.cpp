// The corrections on the real main window against a test database: what the
// cashier sees after "zrušit poslední doklad".

#include "corrections/cancellation.h"
#include "corrections/wiring.h"
#include "shell/cashbookview.h"
#include "support/controls.h"
#include "support/mainwindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(CorrectionsOnTheMainWindow, CancellingTheLastVoucherShowsTheBalanceWithoutIt)
{
    testsupport::TestDatabase t;
    const QDate today = QDate::currentDate();
    addLine(t.connection(), {.pokdoklad = "P1", .cidok = 1, .kc = 100, .datum = QDateTime(today, QTime(9, 0))});
    addLine(t.connection(),
            {.pokdoklad = "V1", .cidok = 2, .pohyb = "V", .kc = 30, .datum = QDateTime(today, QTime(10, 0))});
    ProgramFolder folder(t.options());
    folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
    ScriptedDialogs dialogs;
    auto w = makeWindow(folder, dialogs);
    corrections::attachCorrections(*w);
    ASSERT_TRUE(w->start());
    ASSERT_EQ(control<QLabel>(*w, "balanceLabel")->text(), QStringLiteral("70.00 Kč"));
    ASSERT_EQ(control<QLabel>(*w, "periodCashLabel")->text(), QStringLiteral("70.00"));

    // The pop-up menu of the expenditure list, on its last (the newest) line; "OK" to the question.
    w->sideMenuOpening(control<shell::CashBookView>(*w, "expenditureList"));
    dialogs.buttons = {1};
    w->actions().cancelLastVoucher->trigger();

    EXPECT_EQ(dialogs.texts(), QStringList{corrections::kCancelQuestion});
    EXPECT_EQ(w->rows(shell::List::Expenditures).rowCount(), 0);
    EXPECT_EQ(control<QLabel>(*w, "balanceLabel")->text().toStdString(), "100.00 Kč");
    EXPECT_EQ(control<QLabel>(*w, "periodCashLabel")->text().toStdString(), "100.00");
    w->close();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
