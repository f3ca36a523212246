// Logic behind the main window that needs no database: calendar months,
// amount formats, the splash wait, the settings file, system lines and the
// single-instance rule.
#include "register/liststatements.h"
#include "shell/calendar.h"
#include "shell/settings.h"
#include "shell/pracuji.h"
#include "shell/singleinstance.h"
#include "shell/systeminfo.h"
#include "shell/tform1.h"

#include <QSignalSpy>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class ShellLogicTest : public QObject {
    Q_OBJECT

private slots:
    void calendarMonths_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("second");
        QTest::addColumn<QDate>("third");
        QTest::newRow("31 January") << QDate(2024, 1, 31) << QDate(2024, 1, 31) << QDate(2024, 2, 1) << QDate(2024, 3, 31);
        QTest::newRow("November") << QDate(2023, 11, 15) << QDate(2023, 11, 15) << QDate(2023, 12, 15) << QDate(2024, 1, 15);
        QTest::newRow("December") << QDate(2023, 12, 31) << QDate(2023, 12, 31) << QDate(2024, 1, 31) << QDate(2024, 2, 1);
    }
    void calendarMonths()
    {
        QFETCH(QDate, date);
        const auto months = shell::calendarMonths(date);
        QTEST(months[0], "first");
        QTEST(months[1], "second");
        QTEST(months[2], "third");
    }

    void calendarCaptionsAreCzech()
    {
        const auto m = shell::calendarMonths(QDate(2024, 1, 31));
        QCOMPARE(shell::monthCaption(m[0]), QStringLiteral("leden 2024"));
        QCOMPARE(shell::monthCaption(m[1]), QStringLiteral("únor 2024"));
        QCOMPARE(shell::monthCaption(m[2]), QStringLiteral("březen 2024"));
        QCOMPARE(shell::monthName(7), QStringLiteral("červenec"));
        QCOMPARE(shell::monthName(10), QStringLiteral("říjen"));
    }

    void todayButtonAfterNewYear()
    {
        // Started in November, "D" pressed in January: the calendars move on,
        // the second and third keep their day numbers.
        const auto started = shell::calendarMonths(QDate(2023, 11, 20));
        const auto now = shell::calendarToday(QDate(2024, 1, 5), started);
        QCOMPARE(now[0], QDate(2024, 1, 5));
        QCOMPARE(now[1], QDate(2024, 2, 20));
        QCOMPARE(now[2], QDate(2024, 3, 20));
    }

    void amountFormats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        const QString balance = registry::kBalancePattern, total = registry::kTotalPattern;
        QTest::newRow("zero") << 0.0 << balance << "0.00";
        QTest::newRow("small") << 5.5 << balance << "5.50";
        QTest::newRow("thousands") << 1234.0 << balance << "1 234.00";
        QTest::newRow("millions") << 12345678.9 << balance << "12 345 678.90";
        QTest::newRow("negative") << -150.0 << balance << "-150.00";
        QTest::newRow("negative thousands") << -1234567.0 << balance << "-1 234 567.00";
        QTest::newRow("rounding") << 0.005 << total << "0.01";
        QTest::newRow("total thousands") << 98765.43 << total << "98 765.43";
        QTest::newRow("beyond the pattern") << 1234567.0 << total << "1234 567.00";
    }
    void amountFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QTEST(registry::formatAmount(value, pattern), "text");
    }

    void splashWait_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("over");
        QTest::newRow("too early") << QTime(10, 0, 0) << QTime(10, 0, 4, 999) << false;
        QTest::newRow("five seconds") << QTime(10, 0, 0) << QTime(10, 0, 5) << true;
        QTest::newRow("over midnight") << QTime(23, 59, 58) << QTime(0, 0, 1) << true;
    }
    void splashWait()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, now);
        QTEST(splashWaitOver(start, now, 5), "over");
    }

    void settingsDefaultsAndRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tilo05.INI"));
        const shell::Settings defaults = shell::loadSettings(path);
        QCOMPARE(defaults.cst, QStringLiteral("00"));
        QCOMPARE(defaults.idnt, 9);
        QCOMPARE(defaults.ic, QStringLiteral("0"));
        QCOMPARE(defaults.casod, QTime(7, 0, 0));
        QCOMPARE(defaults.casdo, QTime(17, 0, 0));
        QVERIFY(!defaults.aktivniEet);
        QCOMPARE(shell::adminHotKey(path), QStringLiteral("Ctrl+Shift+F12"));

        // Other sections of the file (the update keys, signatures) stay.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Podpisy]\r\nPodpisy=Novák\r\n[TForm1]\r\nAdminHotKey=Ctrl+Alt+K\r\n");
        f.close();
        shell::Settings s = defaults;
        s.fir = QStringLiteral("Žluťoučký kůň a.s.");
        s.idnt = 4;
        s.centrum = true;
        s.memo = {QStringLiteral("a"), QStringLiteral("b")};
        s.placement.normal = QRect(10, 20, 1320, 712);
        s.placement.valid = true;
        s.placement.showCmd = 3;
        shell::saveSettings(path, s);
        const shell::Settings back = shell::loadSettings(path);
        QCOMPARE(back.fir, s.fir);
        QCOMPARE(back.idnt, 4);
        QVERIFY(back.centrum);
        QCOMPARE(back.memo, s.memo);
        QCOMPARE(back.placement.normal, s.placement.normal);
        QCOMPARE(back.placement.showCmd, 3);
        QCOMPARE(shell::adminHotKey(path), QStringLiteral("Ctrl+Alt+K"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("Podpisy=Novák"));
        QVERIFY(text.contains("NormPos=10,20,1330,732"));
    }

    void systemLinesShowUnknown()
    {
        shell::SystemInfo info;
        info.computerName = QStringLiteral("pokladna1");
        info.totalMemoryKb = 8000000;
        info.memoryLoadPercent = 37;
        const QStringList lines = shell::systemLines(info);
        QCOMPARE(lines.mid(0, 6), (QStringList{"Označení:", "   pokladna1", "Uživatel:", "   (Unknown)", "Paměť:",
                                               "   8000000"}));
        QCOMPARE(lines.at(6), QStringLiteral("   37 % obs."));
        QCOMPARE(lines.last(), QStringLiteral("   (Unknown)"));
        const QStringList real = shell::systemLines(shell::gatherSystemInfo());
        QVERIFY(!real.at(1).contains(QStringLiteral("(Unknown)")));  // Linux has a host name
    }

    void secondInstanceRaisesTheFirst()
    {
        const QString key = shell::instanceKey(QStringLiteral("test %1").arg(QCoreApplication::applicationPid()));
        shell::SingleInstance first(key), second(key);
        QSignalSpy raised(&first, &shell::SingleInstance::raiseRequested);
        QVERIFY(first.claim());
        QVERIFY(!second.claim());
        QVERIFY(raised.wait(2000));
    }

    void centreField()
    {
        QCOMPARE(shell::centreText(QStringLiteral("1")), QStringLiteral("01"));
        QCOMPARE(shell::centreText(QString()), QStringLiteral("00"));
        QCOMPARE(shell::centreText(QStringLiteral("123")), QStringLiteral("123"));
    }

    void busyWindowRunsBackAndForthWhileShown()
    {
        Tpracuji pracuji;
        QVERIFY(!pracuji.Timer1->isActive());
        pracuji.show();
        QVERIFY(pracuji.Timer1->isActive());
        QCOMPARE(pracuji.Timer1->interval(), 1000);
        QList<int> positions;
        for (int tick = 0; tick < 13; ++tick) {
            pracuji.Timer1Timer();
            positions << pracuji.suiProgressBar1->value();
        }
        QCOMPARE(positions, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 90, 80, 70}));
        pracuji.hide();
        QVERIFY(!pracuji.Timer1->isActive());
    }
};

QTEST_MAIN(ShellLogicTest)
#include "shell_logic_test.moc"
