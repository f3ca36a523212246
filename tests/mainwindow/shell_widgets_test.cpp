// What every window shares: the calculator, the busy window held for a
// scope, and the real message and input boxes behind the dialog seam.
#include "shell/busy.h"
#include "shell/busywindow.h"
#include "shell/dialogs.h"
#include "shell/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

// A busy window that writes what is done to it.
class LoggedBusy : public shell::Busy {
public:
    // Holds the caller's list by reference, so the list must outlive the object. The destructor
    // writes to it as well.
    explicit LoggedBusy(QStringList &log) : log_(log) {}
    // Logged apart from "close", so a test can tell a window that was only closed from one that
    // was also destroyed, and in which order.
    ~LoggedBusy() override { log_ << QStringLiteral("gone"); }
    void setText(const QString &text) override { log_ << QStringLiteral("text ") + text; }
    void show() override { log_ << QStringLiteral("show"); }
    void close() override { log_ << QStringLiteral("close"); }

private:
    QStringList &log_;
};

// Runs `step` on the first modal window that comes up while `open` runs; a
// window still open after `step` (or after five seconds) is closed, so the
// test never waits on it.
void onModal(const std::function<void(QWidget *)> &step, const std::function<void()> &open)
{
    // A timer is needed because open() blocks in the modal window's own event loop. Ticks are
    // still delivered there, which lets the step act on the window from inside.
    QTimer poll;
    poll.setInterval(10);
    int ticks = 0;
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            // 500 ticks of 10 ms make about five seconds without a modal window, after which the
            // polling ends.
            if (++ticks > 500)
                poll.stop();
            return;
        }
        if (!done) {
            // Set before the step runs: a click in the step may run events, and a further tick
            // must not start the step a second time.
            done = true;
            step(modal);
        }
        // The step has often closed the window by now, so the pointer is only compared and is used
        // again only if that window is still the active one.
        if (QApplication::activeModalWidget() == modal)
            modal->close();
        poll.stop();
    });
    poll.start();
    open();
    // Reached once open() has returned. It catches the case where open() came back without showing
    // a modal window, in which the step's own checks would silently never have run.
    QVERIFY2(done, "no modal window came up");
}

// Gives the first button whose text matches exactly, or nullptr if there is none. A mnemonic's
// ampersand is part of text(), so it would have to be part of the caption asked for.
QAbstractButton *buttonNamed(QWidget *window, const QString &text)
{
    for (auto *b : window->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

}  // namespace

class ShellWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // Keys as clicked: captions separated by blanks.
    void calculatorKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("tape");
        // The tape gets the first number with two blanks, then each further number with the
        // operator pressed before it, and last the result.
        QTest::newRow("sum") << "1 2 + 3 ="
                             << "15.00" << QStringList{"12.00  ", "3.00 +", "= 15.00"};
        // There is no precedence: (2 + 3) * 4 = 20, not 14.
        QTest::newRow("left to right") << "2 + 3 * 4 ="
                                       << "20.00" << QStringList{"2.00  ", "3.00 +", "4.00 *", "= 20.00"};
        QTest::newRow("two decimals") << "1 0 / 3 ="
                                      << "3.33" << QStringList{"10.00  ", "3.00 /", "= 3.33"};
        // The second point is ignored. The display shows the entry as typed, without two decimals,
        // and the tape stays empty until an operator is pressed.
        QTest::newRow("one decimal point") << "1 . . 5"
                                           << "1.5" << QStringList{};
        // Dividing by zero gives 0.00 and an ordinary tape line, with no error text in the
        // display.
        QTest::newRow("division by zero") << "7 / 0 ="
                                          << "0.00" << QStringList{"7.00  ", "0.00 /", "= 0.00"};
        // M+ also ends the entry: the 2 starts a new number, so the memory holds 5 + 2 = 7 and not
        // 5 + 52. C clears the display but leaves the memory.
        QTest::newRow("memory kept over C") << "5 M+ 2 M+ C MR"
                                            << "7.00" << QStringList{};
        QTest::newRow("memory cleared") << "5 M+ MC MR"
                                        << "0.00" << QStringList{};
        QTest::newRow("memory minus") << "9 M+ 4 M- MR"
                                      << "5.00" << QStringList{};
    }
    void calculatorKeys()
    {
        QFETCH(QString, keys);
        shell::Calculator calculator;
        // The captions contain no blanks themselves, so "M+" arrives as one key.
        for (const QString &k : keys.split(QLatin1Char(' ')))
            calculator.key(k);
        QTEST(calculator.display()->text(), "display");
        QStringList tape;
        for (int i = 0; i < calculator.tape()->count(); ++i)
            tape << calculator.tape()->item(i)->text();
        QTEST(tape, "tape");
    }

    // The same keys typed, as in the entry window's dialog.
    void calculatorTypedKeys()
    {
        shell::Calculator calculator;
        // The comma serves as the decimal point, as on a Czech keyboard. After the operator the
        // display shows only the second number, and Return gives 12.5 * 2 = 25.00.
        QTest::keyClicks(&calculator, "12,5*2");
        QCOMPARE(calculator.display()->text(), QStringLiteral("2"));
        QTest::keyClick(&calculator, Qt::Key_Return);
        QCOMPARE(calculator.display()->text(), QStringLiteral("25.00"));
        // Digits after a result start a new number instead of being added to 25.00.
        QTest::keyClicks(&calculator, "34");
        QTest::keyClick(&calculator, Qt::Key_Backspace);
        QCOMPARE(calculator.display()->text(), QStringLiteral("3"));
        // Delete clears the tape as well, which until now held the lines of the multiplication.
        QTest::keyClick(&calculator, Qt::Key_Delete);
        QCOMPARE(calculator.display()->text(), QStringLiteral("0.00"));
        QCOMPARE(calculator.tape()->count(), 0);
    }

    void calculatorDialogIsKalkulacka()
    {
        shell::CalculatorDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Kalkulačka"));
        QVERIFY(dialog.calculator());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.calculator(), "6/4");
        QTest::keyClick(dialog.calculator(), Qt::Key_Return);
        QCOMPARE(dialog.calculator()->display()->text(), QStringLiteral("1.50"));
        // A dialog normally answers Enter with its default button, so the calculator has to
        // consume the key before the dialog sees it.
        QVERIFY2(dialog.isVisible(), "Enter is the calculator's, not the dialog's");
        QTest::keyClick(dialog.calculator(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());

        // Its one button speaks Czech and closes it.
        const QList<QAbstractButton *> buttons = dialog.findChildren<QAbstractButton *>();
        // The calculator's own keys are buttons too. Only those whose parent is the button box
        // belong to the dialog, so the others are left out.
        QStringList texts;
        for (QAbstractButton *b : buttons)
            if (qobject_cast<QDialogButtonBox *>(b->parent()))
                texts << b->text();
        QCOMPARE(texts, QStringList{QStringLiteral("Zavřít")});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QAbstractButton *b : buttons)
            if (qobject_cast<QDialogButtonBox *>(b->parent()))
                b->click();
        QVERIFY(!dialog.isVisible());
    }

    // Shown while the scope lives, closed and gone on every way out.
    void busyScopeClosesOnEveryWayOut()
    {
        QStringList log;
        // The factory captures the log by reference; the log is declared first and so outlives the
        // factory and the scopes.
        const shell::BusyFactory factory = [&log] { return std::make_unique<LoggedBusy>(log); };
        {
            const shell::BusyScope busy(factory, QStringLiteral("EET k odeslání: 2"));
            // The text is set before the window is shown, so it never appears without its message.
            QCOMPARE(log, (QStringList{"text EET k odeslání: 2", "show"}));
        }
        QCOMPARE(log, (QStringList{"text EET k odeslání: 2", "show", "close", "gone"}));

        log.clear();
        try {
            // Without a text no "text" entry is logged. The exception leaves the block, and
            // unwinding runs the scope's destructor before the handler, which gives the same
            // "close" and "gone" as the normal way out.
            const shell::BusyScope busy(factory);
            throw std::runtime_error("statement failed");
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(log, (QStringList{"show", "close", "gone"}));

        // A program without a busy window runs the step all the same.
        {
            // The braces matter: with BusyFactory() in their place the line would declare a
            // function and no scope would be made. An empty factory must not be called, so the
            // scope has to test for it.
            const shell::BusyScope busy(shell::BusyFactory{});
        }
    }

    void busyWindowOverItsParent()
    {
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        {
            const shell::BusyScope busy(shell::busyWindow(&parent), QStringLiteral("EET k odeslání: 1"));
            const auto windows = parent.findChildren<BusyWindow *>();
            QCOMPARE(windows.size(), 1);
            QVERIFY(windows.front()->isVisible());
            QCOMPARE(windows.front()->messageLabel->text(), QStringLiteral("EET k odeslání: 1"));
        }
        // No event loop runs between the end of the scope and this check, so the window must be
        // deleted at once; with deleteLater() it would still be found here.
        QVERIFY(parent.findChildren<BusyWindow *>().isEmpty());
    }

    // The answer is the number of the button pressed, in the order given.
    void messageBoxAnswersWithTheButtonsNumber_data()
    {
        // Answers count from 1 in the order of shell::kOkZpet, so OK is 1 and Zpět is 2.
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << "OK" << 1;
        QTest::newRow("Zpět") << "Zpět" << 2;
    }
    void messageBoxAnswersWithTheButtonsNumber()
    {
        QFETCH(QString, pressed);
        QWidget parent;
        shell::WidgetDialogs dialogs(&parent);
        // No button has the number -1, so an answer that was never set cannot pass.
        int answer = -1;
        onModal(
            [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                QVERIFY(box);
                QCOMPARE(box->windowTitle(), QStringLiteral("Stav pokladny"));
                QCOMPARE(box->text(), QStringLiteral("POZOR - záporný zůstatek v pokladně!"));
                QCOMPARE(box->icon(), QMessageBox::Warning);
                QStringList captions;
                for (QAbstractButton *b : box->buttons())
                    captions << b->text();
                // QMessageBox may arrange its buttons by the style of the platform, so the
                // captions are sorted and only the set is compared, not the order on screen.
                captions.sort();
                QCOMPARE(captions, (QStringList{"OK", "Zpět"}));
                // The click ends the box's event loop, and only then does message() return with
                // the number.
                buttonNamed(box, pressed)->click();
            },
            [&] {
                answer = dialogs.message({QStringLiteral("Stav pokladny"), shell::DialogIcon::Warning, shell::kOkZpet,
                                          QStringLiteral("POZOR - záporný zůstatek v pokladně!")});
            });
        QTEST(answer, "answer");
    }

    void helpersAskAndTell()
    {
        QWidget parent;
        shell::WidgetDialogs dialogs(&parent);
        // Starts as true so that storno has to change it; the second question then has to turn it
        // back.
        bool yes = true;
        onModal([](QWidget *modal) { buttonNamed(modal, QStringLiteral("storno"))->click(); },
                [&] { yes = dialogs.ask(QStringLiteral("Zápis dokladu"), QStringLiteral("?"), shell::kOkStorno); });
        QVERIFY(!yes);
        onModal([](QWidget *modal) { buttonNamed(modal, QStringLiteral("OK"))->click(); },
                [&] { yes = dialogs.ask(QStringLiteral("Zápis dokladu"), QStringLiteral("?"), shell::kOkStorno); });
        QVERIFY(yes);
        // error() asks nothing, so its box has a single OK button and the critical icon.
        onModal(
            [](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                QVERIFY(box);
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->buttons().front()->text(), QStringLiteral("OK"));
                box->buttons().front()->click();
            },
            [&] { dialogs.error(QStringLiteral("Chyba"), QStringLiteral("Chyba přístupu k SQL!")); });
    }

    void inputBoxGivesTheTextOrNothing()
    {
        QWidget parent;
        shell::WidgetDialogs dialogs(&parent);
        const shell::InputRequest request{QStringLiteral("Varnel05"), QStringLiteral("Filtr na DIČ:")};
        std::optional<QString> typed;
        onModal(
            [](QWidget *modal) {
                QCOMPARE(modal->windowTitle(), QStringLiteral("Varnel05"));
                QVERIFY(modal->findChild<QLabel *>()->text() == QStringLiteral("Filtr na DIČ:"));
                // The text is put straight into the field, and "hledat" is the button that accepts
                // it.
                modal->findChild<QLineEdit *>()->setText(QStringLiteral("CZ123"));
                buttonNamed(modal, QStringLiteral("hledat"))->click();
            },
            [&] { typed = dialogs.input(request); });
        QVERIFY(typed.has_value());
        QCOMPARE(*typed, QStringLiteral("CZ123"));

        // typed still holds "CZ123" from the first run, so the check at the end proves that storno
        // gives an empty optional and drops the text already entered.
        onModal(
            [](QWidget *modal) {
                modal->findChild<QLineEdit *>()->setText(QStringLiteral("CZ9"));
                buttonNamed(modal, QStringLiteral("storno"))->click();
            },
            [&] { typed = dialogs.input(request); });
        QVERIFY2(!typed.has_value(), "storno gives no text");
    }
};

// Supplies the main function and the application object that the dialogs and their modal event
// loops depend on.
QTEST_MAIN(ShellWidgetsTest)
#include "shell_widgets_test.moc"
