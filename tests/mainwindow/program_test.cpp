// The program's own start path, as main runs it, against a real database:
// start and "Konec", "Konec" while the splash waits, a second start, and the
// centre of the settings file on a stored voucher.
#include "main/program.h"
#include "support/controls.h"
#include "support/mainwindowfixture.h"

#include "common/inifile.h"
#include "entry/voucherentrywindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

StartOptions optionsFor(const ProgramFolder &folder, const QTemporaryDir &instanceDir)
{
    StartOptions o;
    o.programFile = folder.programFile;
    o.splashMinimumSeconds = 0;
    o.connectTimeoutSeconds = 3;
    o.instanceDir = instanceDir.path();
    return o;
}

MainWindow *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<MainWindow *>(w))
            return f;
    return nullptr;
}

// Runs the program as main does. While it runs, `step` sees the main window
// every few milliseconds. A program that has not ended after a minute is
// stopped with exit code 99.
int runProgram(StartOptions options, ScriptedDialogs &dialogs, const std::function<void(MainWindow &)> &step)
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (MainWindow *f = mainWindow())
            step(*f);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    poll.start();
    guard.start(60000);
    return runTilo05(std::move(options), &dialogs);
}

QString settingsValue(const ProgramFolder &folder, const char *key)
{
    const auto f = ini::IniFile::load(QFile::encodeName(folder.settingsFile()).toStdString());
    return QString::fromStdString(f.value("TForm1", key, "<none>"));
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void startThenKonecEndsWithExitCode0()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;
        QStringList windows;
        bool pressed = false;
        const int rc = runProgram(optionsFor(folder, instanceDir), dialogs, [&](MainWindow &f) {
            if (pressed || !f.isVisible() || f.splashShowing())
                return;
            pressed = true;
            for (QObject *child : f.children())
                if (auto *d = qobject_cast<QDialog *>(child))
                    windows << d->windowTitle();
            control<QLineEdit>(f, "firmEdit")->setText(QStringLiteral("Pekárna"));
            control<QPushButton>(f, "quitButton")->click();  // "Konec"
        });
        QCOMPARE(rc, 0);
        QVERIFY(pressed);
        QVERIFY2(dialogs.messages.empty(), qPrintable(dialogs.texts().join('|')));
        // The windows kept after the main window, in their order, all owned by
        // it; the reports make their previews when they print.
        QCOMPARE(windows, (QStringList{"Detail dokladu", "Definice dokladů", "Seznam DIČ"}));
        QCOMPARE(mainWindow(), nullptr);
        QCOMPARE(settingsValue(folder, "fir_Text"), QStringLiteral("Pekárna"));
        // A crash would leave no core file with the passwords.
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        rlimit core{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        QCOMPARE(core.rlim_cur, rlim_t(0));
    }

    void konecWhileTheSplashWaitsEndsTheProgram()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;
        StartOptions o = optionsFor(folder, instanceDir);
        // The clock stands still: only the close can end the wait, unless
        // the test gives up and lets the time run.
        bool gaveUp = false;
        o.splashMinimumSeconds = 5;
        o.timeOfDay = [&] { return gaveUp ? QTime(10, 0, 10) : QTime(10, 0, 0); };
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&] { gaveUp = true; });
        giveUp.start(30000);
        bool pressed = false;
        const int rc = runProgram(o, dialogs, [&](MainWindow &f) {
            if (pressed || !f.isVisible() || !f.splashShowing())
                return;
            pressed = true;
            control<QLineEdit>(f, "firmEdit")->setText(QStringLiteral("Pekárna"));
            control<QPushButton>(f, "quitButton")->click();
        });
        QVERIFY(pressed);
        QVERIFY(!gaveUp);
        QCOMPARE(rc, 0);
        QCOMPARE(mainWindow(), nullptr);
        // No window of the program is left.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->metaObject()->className()));
        QCOMPARE(settingsValue(folder, "fir_Text"), QStringLiteral("Pekárna"));
        // The next start is not handed over to a program without a window.
        bool second = false;
        const int rc2 = runProgram(optionsFor(folder, instanceDir), dialogs, [&](MainWindow &f) {
            if (!second && f.isVisible() && !f.splashShowing()) {
                second = true;
                control<QPushButton>(f, "quitButton")->click();
            }
        });
        QCOMPARE(rc2, 0);
        QVERIFY(second);
    }

    void secondStartBringsTheFirstToTheFront()
    {
        testsupport::TestDatabase t;
        ProgramFolder folder(t.options());
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;
        int secondRc = -1;
        bool done = false;
        const int rc = runProgram(optionsFor(folder, instanceDir), dialogs, [&](MainWindow &f) {
            if (done || !f.isVisible() || f.splashShowing())
                return;
            done = true;
            f.showMinimized();
            ScriptedDialogs secondDialogs;
            // The second start ends silently, before any window of its own.
            secondRc = runTilo05(optionsFor(folder, instanceDir), &secondDialogs);
            QVERIFY(secondDialogs.messages.empty());
            QCOMPARE(secondRc, 0);
            // Its request arrives through the event loop.
            QTRY_VERIFY(!f.isMinimized());
            control<QPushButton>(f, "quitButton")->click();
        });
        QCOMPARE(rc, 0);
        QVERIFY(done);
        QCOMPARE(secondRc, 0);
    }

    // The settings file says "1"; lists, numbering and the stored voucher
    // all take centre 01.
    void centreOfTheSettingsFileIsOneValue()
    {
        testsupport::TestDatabase t;
        auto &c = t.connection();
        c.execute(
            "insert into pokl_typd (stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba, eet) values "
            "('01','P','P1','Tržba','211','601','343','548','V','N'),"
            "('01','V','V1','Nákup','211','501','343','548','V','N')");
        // At the start of today: the voucher stored now follows it in the
        // receipts list (ordered by this time) at any hour the test runs.
        addLine(c, {.pokdoklad = "0005",
                    .cidok = 5,
                    .typ = "P1",
                    .kc = 300,
                    .centre = "01",
                    .datum = QDateTime(QDate::currentDate(), QTime(0, 0))});
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=1\r\n");
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;
        enum Step { Starting, Entering, Stored, Ended } state = Starting;
        bool newVoucherDone = false;
        QString caption, field;
        QStringList receipts;
        const int rc = runProgram(optionsFor(folder, instanceDir), dialogs, [&](MainWindow &f) {
            auto *detail = f.findChild<VoucherEntryWindow *>();
            switch (state) {
            case Starting:
                if (!f.isVisible() || f.splashShowing())
                    return;
                caption = control<QLabel>(f, "centreLabel")->text();
                field = control<QLineEdit>(f, "centreEdit")->text();
                state = Entering;
                // The entry window is modal: "Nový doklad" is pressed from outside this step.
                QTimer::singleShot(0, control<QPushButton>(f, "newVoucherButton"), [&f, &newVoucherDone] {
                    control<QPushButton>(f, "newVoucherButton")->click();
                    newVoucherDone = true;
                });
                return;
            case Entering:
                if (!detail || !detail->isVisible())
                    return;
                detail->movementBox->setCurrentIndex(0);  // P
                detail->typeBox->setCurrentIndex(0);      // P1
                detail->descriptionEdit->setText(QStringLiteral("Tržba"));
                detail->baseEdit->setText(QStringLiteral("100"));
                detail->baseLeft();
                detail->saveLineButton->click();  // Zapsat
                detail->commitButton->click();    // Přenést
                state = Stored;
                return;
            case Stored:
                if (!newVoucherDone)
                    return;
                for (int r = 0; r < f.rows(shell::List::Receipts).rowCount(); ++r)
                    receipts << f.rows(shell::List::Receipts).fieldText(r, QStringLiteral("pokdoklad"));
                state = Ended;
                control<QPushButton>(f, "quitButton")->click();
                return;
            case Ended: return;
            }
        });
        QCOMPARE(rc, 0);
        QCOMPARE(state, Ended);
        QCOMPARE(caption, QStringLiteral("Pokl: 01"));
        QCOMPARE(field, QStringLiteral("01"));
        auto r = c.query("select pokdoklad, cidok, stredisko, nstredisko from pokladna where cidok <> 5");
        QCOMPARE(r.rowCount(), std::size_t(1));
        r.next();
        QCOMPARE(r.toInt("cidok"), 6);  // the next number of centre 01
        QCOMPARE(QString::fromStdString(r.text("stredisko")), QStringLiteral("01"));
        QCOMPARE(QString::fromStdString(r.text("nstredisko")), QStringLiteral("01"));
        // The receipts list of the centre shows it.
        QCOMPARE(receipts, (QStringList{"0005", QString::fromStdString(r.text("pokdoklad"))}));
        QCOMPARE(settingsValue(folder, "cst_Text"), QStringLiteral("01"));
    }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
