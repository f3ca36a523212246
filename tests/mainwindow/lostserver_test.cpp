// The main window on a server of the test's own that stalls, goes away and
// comes back: the window keeps painting with the busy window while a
// statement waits, says in Czech that the server does not answer or is
// away, works again with the server back without a restart, and "Konec"
// ends the program at the first click with the server gone.
#include "support/controls.h"
#include "support/mainwindowfixture.h"
#include "support/privateserver.h"

#include "shell/busywindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

bool clientText(const QString &text)
{
    for (const char *english : {"gone away", "Lost connection", "Can't connect", "server at"})
        if (text.contains(QLatin1String(english)))
            return true;
    return false;
}

bool busyWindowShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<BusyWindow *>(w) && w->isVisible())
            return true;
    return false;
}

}  // namespace

class LostServerTest : public QObject {
    Q_OBJECT

private slots:
    void stalledGoneAndBack()
    {
        testsupport::PrivateServer server("lostserver");
        {
            db::Connection c;
            c.connect(server.options());
            addLine(c, {.pokdoklad = "P1"});
        }
        ProgramFolder folder(server.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        StartOptions o;
        o.programFile = folder.programFile;
        o.showSplash = false;
        o.splashMinimumSeconds = 0;
        o.connectTimeoutSeconds = 2;
        o.readTimeoutSeconds = 2;
        auto w = std::make_unique<MainWindow>(o, &dialogs);
        QVERIFY(w->start());
        QVERIFY(dialogs.messages.empty());
        const auto selection = [&] { return w->rows(shell::List::Selection).rowCount(); };
        QCOMPARE(selection(), 1);

        // Stalled past the read time-out: the window paints, the busy window
        // shows, and the cashier reads that the server did not answer.
        {
            int ticks = 0;
            qint64 waited = 0;
            bool busySeen = false;
            QTimer painter;
            QObject::connect(&painter, &QTimer::timeout, [&] {
                ++ticks;
                busySeen = busySeen || busyWindowShown();
            });
            painter.start(100);
            {
                const testsupport::PrivateServer::Stall stall(server.pid());
                QElapsedTimer took;
                took.start();
                w->refreshLists();
                waited = took.elapsed();
            }
            painter.stop();
            QVERIFY2(ticks >= 10, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(waited)));
            QVERIFY(busySeen);
            QVERIFY(!busyWindowShown());
            QVERIFY(!dialogs.messages.empty());
            QVERIFY2(dialogs.texts().filter(QStringLiteral("neodpověděl do 2 s")).size() >= 1,
                     qPrintable(dialogs.texts().join('\n')));
            for (const QString &t : dialogs.texts())
                QVERIFY2(!clientText(t), qPrintable(t));
        }

        // Back again: the next action connects anew, without a word.
        QTest::qWait(3100);  // a failed opening is not tried again for a moment
        dialogs.messages.clear();
        w->refreshLists();
        QVERIFY2(dialogs.messages.empty(), qPrintable(dialogs.texts().join('\n')));
        QCOMPARE(selection(), 1);

        // Away: said so in Czech, and a restarted server is found again.
        server.stop();
        w->refreshLists();
        QVERIFY(!dialogs.messages.empty());
        for (const QString &t : dialogs.texts()) {
            QVERIFY2(t.startsWith(QStringLiteral("Databázový server není dostupný")), qPrintable(t));
            QVERIFY2(!clientText(t), qPrintable(t));
        }
        server.start();
        dialogs.messages.clear();
        w->refreshLists();
        QVERIFY2(dialogs.messages.empty(), qPrintable(dialogs.texts().join('\n')));
        QCOMPARE(selection(), 1);

        // Gone again: "Konec" ends at the first click, the cursor in the centre field.
        server.stop();
        dialogs.messages.clear();
        QLineEdit *centre = control<QLineEdit>(*w, "centreEdit");
        QApplication::setActiveWindow(w.get());
        centre->setFocus();
        QVERIFY(centre->hasFocus());
        QTest::mouseClick(control<QPushButton>(*w, "quitButton"), Qt::LeftButton);
        QVERIFY(w->ended());
        QVERIFY(!w->isVisible());
        QVERIFY2(dialogs.messages.empty(), qPrintable(dialogs.texts().join('\n')));
    }
};

QTEST_MAIN(LostServerTest)
#include "lostserver_test.moc"
