// Logic behind the main window that needs no database: calendar months,
// amount formats, the splash wait, the settings file, the window placement,
// system lines and the single-instance rule.
#include "appcommon/amount.h"
#include "shell/busywindow.h"
#include "shell/calendar.h"
#include "shell/mainwindow.h"
#include "shell/periodbar.h"
#include "shell/settings.h"
#include "shell/singleinstance.h"
#include "shell/systeminfo.h"
#include "shell/widgets.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Writes the bytes as they stand, since the file is opened without QIODevice::Text, so the "\r\n"
// in the callers' text reaches the disk unchanged. The file closes when f goes out of scope, which
// lets the caller read it back at once. If the open fails, QVERIFY records the failure and leaves
// only this helper.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Restores an environment variable when the test is done.
class EnvironmentVariable {
public:
    // The old state is read in the initialiser list, before the body changes anything. A null
    // value removes the variable for the life of the object, while an empty but non-null one would
    // set it to an empty string.
    EnvironmentVariable(const char *name, const QByteArray &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentVariable()
    {
        // A variable that was unset before is removed again rather than left empty, because code
        // that asks whether it is set would see a difference.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals passed in
    // the tests do.
    const char *name_;
    // Kept beside old_ because qgetenv gives an empty array both for an unset variable and for one
    // set to nothing.
    bool had_;
    QByteArray old_;
};

}  // namespace

// A slot ending in _data fills a table, and Qt Test runs the slot of the same name without the
// suffix once for each row. QFETCH and QTEST find a column by its name at run time, so the strings
// given to addColumn must match the names used there, and the types must match too.
class ShellLogicTest : public QObject {
    Q_OBJECT

private slots:
    void calendarMonths_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("second");
        QTest::addColumn<QDate>("third");
        // The second month falls back to its first day because there is no 31 February. The third
        // is still 31 March: it is worked out from the date itself, not from the shortened second
        // month.
        QTest::newRow("31 January") << QDate(2024, 1, 31) << QDate(2024, 1, 31) << QDate(2024, 2, 1)
                                    << QDate(2024, 3, 31);
        QTest::newRow("November") << QDate(2023, 11, 15) << QDate(2023, 11, 15) << QDate(2023, 12, 15)
                                  << QDate(2024, 1, 15);
        // The year turns between the first and second month, and the third has no day 31, so it
        // becomes 1 February rather than 29 February.
        QTest::newRow("December") << QDate(2023, 12, 31) << QDate(2023, 12, 31) << QDate(2024, 1, 31)
                                  << QDate(2024, 2, 1);
    }
    void calendarMonths()
    {
        QFETCH(QDate, date);
        const auto months = shell::calendarMonths(date);
        QTEST(months[0], "first");
        QTEST(months[1], "second");
        QTEST(months[2], "third");
    }

    // The expected names are Czech in lower case whatever locale the test runs under. Months count
    // from 1, so 7 is červenec and 10 is říjen.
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
        // The start gave 20 November, 20 December and 20 January. Today replaces the first date,
        // and the other two move to the months after January while keeping day 20 from the earlier
        // calendars, not day 5 from today.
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
        // The two patterns differ in how far they group digits: the balance pattern separates
        // millions as well, the total pattern only the last three whole digits. The rows below
        // depend on that difference.
        const QString balance = appcommon::kBalancePattern, total = appcommon::kTotalPattern;
        QTest::newRow("zero") << 0.0 << balance << "0.00";
        QTest::newRow("small") << 5.5 << balance << "5.50";
        QTest::newRow("thousands") << 1234.0 << balance << "1 234.00";
        QTest::newRow("millions") << 12345678.9 << balance << "12 345 678.90";
        QTest::newRow("negative") << -150.0 << balance << "-150.00";
        QTest::newRow("negative thousands") << -1234567.0 << balance << "-1 234 567.00";
        // Half a hundredth rounds up, so 0.005 becomes 0.01 and not 0.00.
        QTest::newRow("rounding") << 0.005 << total << "0.01";
        QTest::newRow("total thousands") << 98765.43 << total << "98 765.43";
        // Digits that do not fit the pattern are kept, but without a further blank: 1234567 comes
        // out as "1234 567.00", where the balance pattern would give "1 234 567.00". No digit of
        // an amount may be lost this way.
        QTest::newRow("beyond the pattern") << 1234567.0 << total << "1234 567.00";
    }
    void amountFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QTEST(appcommon::formatAmount(value, pattern), "text");
    }

    void splashWait_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("over");
        // One millisecond short of the limit still counts as waiting; the next row shows that
        // exactly five seconds is enough.
        QTest::newRow("too early") << QTime(10, 0, 0) << QTime(10, 0, 4, 999) << false;
        QTest::newRow("five seconds") << QTime(10, 0, 0) << QTime(10, 0, 5) << true;
        // The times carry no date, so midnight makes now smaller than start. Only three seconds
        // have passed here, yet the wait counts as over, which keeps the splash from hanging on a
        // negative difference.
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
        // No file exists at this path yet, so these are the values a first start works with, and
        // loading must cope with the missing file.
        const shell::Settings defaults = shell::loadSettings(path);
        QCOMPARE(defaults.cst, QStringLiteral("00"));
        QCOMPARE(defaults.idnt, 9);
        QCOMPARE(defaults.ic, QStringLiteral("0"));
        QCOMPARE(defaults.timeFrom, QTime(7, 0, 0));
        QCOMPARE(defaults.timeTo, QTime(17, 0, 0));
        QVERIFY(!defaults.eetActive);
        // The hot key is read from the file by a call of its own and is not checked through
        // Settings. With no file it has a default; the section written below replaces it.
        QCOMPARE(shell::adminHotKey(path), QStringLiteral("Ctrl+Shift+F12"));

        // Other sections of the file (the update keys, signatures) stay.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Podpisy]\r\nPodpisy=Novák\r\n[TForm1]\r\nAdminHotKey=Ctrl+Alt+K\r\n");
        f.close();
        // Starts from the defaults so that only the fields set below differ. The name with Czech
        // letters checks that text survives the file's encoding in both directions.
        shell::Settings s = defaults;
        s.fir = QStringLiteral("Žluťoučký kůň a.s.");
        s.idnt = 4;
        s.centrum = true;
        s.memo = {QStringLiteral("a"), QStringLiteral("b")};
        s.placement.normal = QRect(10, 20, 1320, 712);
        // The rectangle is marked valid before saving.
        s.placement.valid = true;
        s.placement.showCmd = 3;
        QVERIFY(shell::saveSettings(path, s).saved);
        const shell::Settings back = shell::loadSettings(path);
        QCOMPARE(back.fir, s.fir);
        QCOMPARE(back.idnt, 4);
        QVERIFY(back.centrum);
        QCOMPARE(back.memo, s.memo);
        QCOMPARE(back.placement.normal, s.placement.normal);
        QCOMPARE(back.placement.showCmd, 3);
        // Saving writes to the same file that holds AdminHotKey, and the key must still be there
        // afterwards, although the test never put it into s.
        QCOMPARE(shell::adminHotKey(path), QStringLiteral("Ctrl+Alt+K"));
        // The raw bytes are read as well, since a round trip alone would not notice a foreign
        // section being lost or a changed layout of NormPos.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("Podpisy=Novák"));
        // The rectangle is stored as left, top, right and bottom, not as a size: 10 + 1320 = 1330
        // and 20 + 712 = 732. The edges lie one past the last pixel, so QRect::right(), which
        // would give 1329, is not the value written.
        QVERIFY(text.contains("NormPos=10,20,1330,732"));
    }

    void systemLinesShowUnknown()
    {
        // The user name is left unset on purpose, so its line has to show "(Unknown)" instead of
        // an empty value.
        shell::SystemInfo info;
        info.computerName = QStringLiteral("pokladna1");
        info.totalMemoryKb = 8000000;
        info.memoryLoadPercent = 37;
        const QStringList lines = shell::systemLines(info);
        // Lines come as a heading followed by an indented value, and the order is fixed because
        // the checks go by index. The memory load at index 6 is an exception: it follows the total
        // without a heading of its own.
        QCOMPARE(lines.mid(0, 6),
                 (QStringList{"Označení:", "   pokladna1", "Uživatel:", "   (Unknown)", "Paměť:", "   8000000"}));
        QCOMPARE(lines.at(6), QStringLiteral("   37 % obs."));
        QCOMPARE(lines.last(), QStringLiteral("   (Unknown)"));
        const QStringList real = shell::systemLines(shell::gatherSystemInfo());
        QVERIFY(!real.at(1).contains(QStringLiteral("(Unknown)")));  // Linux has a host name
    }

    // The memo's Count comes from a file that can be edited by hand, so the rows check that it is
    // never taken at its word: neither a huge, a negative nor a non-numeric count may break
    // loading.
    void memoTakesWhatItHolds_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("memo");
        const QString x300(300, QLatin1Char('x'));
        QTest::newRow("as written") << QByteArray("Count=2\r\nItem0=a\r\nItem1=b\r\n") << QStringList{"a", "b"};
        // A gap inside the count keeps its place as an empty line, so the lines after it do not
        // move up.
        QTest::newRow("a missing line is empty")
            << QByteArray("Count=3\r\nItem0=a\r\nItem2=c\r\n") << QStringList{"a", "", "c"};
        // Two lines exist, so two come back. The count must not lead to two thousand million empty
        // lines being built.
        QTest::newRow("count of two thousand million")
            << QByteArray("Count=2000000000\r\nItem0=a\r\nItem1=b\r\n") << QStringList{"a", "b"};
        QTest::newRow("negative count") << QByteArray("Count=-5\r\nItem0=a\r\n") << QStringList{};
        QTest::newRow("count not a number") << QByteArray("Count=many\r\nItem0=a\r\n") << QStringList{};
        // The first line is cut to 250 characters, and Item1 is dropped because nothing more fits.
        QTest::newRow("longer than the memo")
            << ("Count=2\r\nItem0=" + x300.toLatin1() + "\r\nItem1=b\r\n") << QStringList{x300.left(250)};
    }
    void memoTakesWhatItHolds()
    {
        QFETCH(QByteArray, section);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tilo05.INI"));
        writeFile(path, "[TForm1]\r\nfir_Text=Firma\r\n[TForm1.suiMemo3_Lines]\r\n" + section);
        const shell::Settings s = shell::loadSettings(path);
        QTEST(s.memo, "memo");
        // The limit applies to the text as the memo holds it, so the line breaks between the lines
        // count too.
        QVERIFY(s.memo.join(QLatin1Char('\n')).size() <= shell::kMemoMaxChars);
        // A bad memo section must not spoil the settings read from the main section.
        QCOMPARE(s.fir, QStringLiteral("Firma"));
    }

    void windowComesBackOntoAScreen_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("placed");
        // Both screens measure 1920 by 1080, and the second begins at x = 1920, directly right of
        // the first.
        const QRect full(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1920, 1080);
        QTest::newRow("on the screen") << QList<QRect>{full} << QRect(100, 100, 1320, 712)
                                       << QRect(100, 100, 1320, 712);
        QTest::newRow("on the second screen")
            << QList<QRect>{full, right} << QRect(2000, 100, 1320, 712) << QRect(2000, 100, 1320, 712);
        // The window moves left only as far as it must: 1920 - 1320 = 600 puts its right edge on
        // the screen's edge. Size and height on the screen stay as saved.
        QTest::newRow("second screen gone")
            << QList<QRect>{full} << QRect(2000, 100, 1320, 712) << QRect(600, 100, 1320, 712);
        // With nothing in view the window goes to the nearest corner, at x = 0 and y = 30. The 30
        // pixels at the top leave room for the title bar, which the saved rectangle does not
        // include.
        QTest::newRow("far away") << QList<QRect>{full} << QRect(-20000, -20000, 1320, 712) << QRect(0, 30, 1320, 712);
        // Twenty pixels would still show, from 1900 to 1920, but that is too little to take hold
        // of, so the window is brought fully in.
        QTest::newRow("only a sliver in view")
            << QList<QRect>{full} << QRect(1900, 100, 1320, 712) << QRect(600, 100, 1320, 712);
        QTest::newRow("title bar above the screen")
            << QList<QRect>{full} << QRect(100, 5, 1320, 712) << QRect(100, 30, 1320, 712);
        // The size is cut to the screen less the title bar: width 1280, height 1024 - 30 = 994.
        // Only then can the position be 0, 30.
        QTest::newRow("larger than the screen")
            << QList<QRect>{QRect(0, 0, 1280, 1024)} << QRect(-50, 2000, 3000, 2000) << QRect(0, 30, 1280, 994);
        // The saved rectangle touches only the right-hand screen, so it is fitted there: 1920 +
        // 1920 - 1320 = 2520, and y rises from -300 to 30.
        QTest::newRow("moved to the screen it overlaps most")
            << QList<QRect>{full, right} << QRect(3000, -300, 1320, 712) << QRect(2520, 30, 1320, 712);
    }
    void windowComesBackOntoAScreen()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, saved);
        QTEST(shell::placeOnScreens(saved, screens), "placed");
    }

    void oneLineFieldsTakeNoLineBreaks_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        // CR LF is one line break and becomes one blank, not two.
        QTest::newRow("CR LF") << "Nádražní 12\r\nBrno"
                               << "Nádražní 12 Brno";
        QTest::newRow("LF and CR") << "a\nb\rc"
                                   << "a b c";
        QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) + "b"
                                             << "a b";
        QTest::newRow("one line") << "Pekárna Šťastný"
                                  << "Pekárna Šťastný";
    }
    void oneLineFieldsTakeNoLineBreaks()
    {
        QFETCH(QString, pasted);
        QLineEdit field;
        // setValidator does not take ownership; the parent given here deletes the validator
        // together with the field.
        field.setValidator(new shell::SingleLineValidator(&field));
        field.insert(pasted);  // what a paste does
        QTEST(field.text(), "text");
        // The replacement shortens the text, for example CR LF by one character, so the cursor
        // must be moved to match and end behind the pasted text.
        QCOMPARE(field.cursorPosition(), field.text().size());
    }

    // The range's dates are typed as Czech users type them, as a whole; what
    // is no date is refused where it was typed and the range keeps its date.
    void periodBarTakesTypedDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("shown");
        // Must equal the start date that periodBarTakesTypedDates sets, since the rows with
        // refused input expect it back.
        const QDate kept(2026, 6, 15);
        QTest::newRow("blanks after the dots") << "1. 1. 2027" << QDate(2027, 1, 1) << "01.01.2027";
        QTest::newRow("two-digit day and month") << "24. 12. 2026" << QDate(2026, 12, 24) << "24.12.2026";
        QTest::newRow("no blanks") << "01.01.2027" << QDate(2027, 1, 1) << "01.01.2027";
        QTest::newRow("without dots") << "30122025" << QDate(2025, 12, 30) << "30.12.2025";
        QTest::newRow("no such day") << "31. 2. 2027" << kept << "15.06.2026";
        QTest::newRow("half typed") << "1. 1." << kept << "15.06.2026";
    }
    void periodBarTakesTypedDates()
    {
        QFETCH(QString, typed);
        QWidget window;
        // Created before the bar so that it comes first in the tab order and Tab leads from it
        // into the bar.
        auto *before = new QLineEdit(&window);
        auto *bar = new shell::PeriodBar(&window);
        bar->move(0, 40);
        bar->setDates(QDate(2026, 6, 15), QDate(2026, 6, 30));
        window.show();
        // Focus and key events need an active window; without this wait the focus check below
        // could fail by chance.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *from = bar->findChild<QLineEdit *>(QStringLiteral("periodFrom"));
        QVERIFY(from);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);  // as the cashier moves into it: the date is selected
        QCOMPARE(QApplication::focusWidget(), from);
        // The typing replaces the old date because entering by Tab has selected it. Otherwise the
        // characters would be added to "15.06.2026".
        QTest::keyClicks(from, typed);
        QTest::keyClick(from, Qt::Key_Return);
        QTEST(bar->period().from, "from");
        QTEST(from->text(), "shown");
        // The end date stays put even where the new start lies after it, as with 1 January 2027
        // against 30 June 2026.
        QCOMPARE(bar->period().to, QDate(2026, 6, 30));
    }

    void singleInstance_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("samePrivateDir");  // false: the first runs under another user
        QTest::addColumn<shell::InstanceClaim>("second");
        const QString own = QStringLiteral("localhost:3306/varnel/_pokl01");
        const QString other = QStringLiteral("localhost:3306/varnel/_pokl02");
        using C = shell::InstanceClaim;
        QTest::newRow("same folder and table") << true << own << true << C::Raised;
        QTest::newRow("same folder, other table") << true << other << true << C::Raised;
        // The working table alone is enough to make two runs collide, even when they start from
        // different folders.
        QTest::newRow("other folder, same table") << false << own << true << C::Raised;
        QTest::newRow("other folder and table") << false << other << true << C::First;
        // The folder shows that a run is active, but with different private folders the second run
        // cannot reach the first to raise it, so the answer is Running instead of Raised.
        QTest::newRow("same folder, another user") << true << other << false << C::Running;
    }
    void singleInstance()
    {
        QFETCH(bool, sameFolder);
        QFETCH(QString, table);
        QFETCH(bool, samePrivateDir);
        QFETCH(shell::InstanceClaim, second);
        QTemporaryDir folderA, folderB, privateA, privateB;
        shell::SingleInstance first({folderA.path(), QStringLiteral("localhost:3306/varnel/_pokl01")}, privateA.path());
        shell::SingleInstance next({sameFolder ? folderA.path() : folderB.path(), table},
                                   samePrivateDir ? privateA.path() : privateB.path());
        // Connected before either claim, so no request can slip by unseen. Both objects live until
        // the end of the slot, because the first must still hold its claim when the second asks.
        QSignalSpy raised(&first, &shell::SingleInstance::raiseRequested);
        QCOMPARE(first.claim(), shell::InstanceClaim::First);
        QCOMPARE(next.claim(), second);
        // The request arrives through the event loop, which wait() runs. It counts only signals
        // that come during the wait, for at most two seconds.
        if (second == shell::InstanceClaim::Raised)
            QVERIFY(raised.wait(2000));
        if (second == shell::InstanceClaim::Running)
            QCOMPARE(
                next.failure(),
                QStringLiteral("Pokladna ze složky %1 už běží a nelze ji přenést do popředí.").arg(folderA.path()));
    }

    void singleInstanceAfterTheFirstHasEnded()
    {
        QTemporaryDir folder, privateDir;
        const shell::InstanceScope scope{folder.path(), QStringLiteral("h:1/d/_pokl01")};
        {
            // The inner block ends the first run before the second claims; its destructor gives up
            // the claim but leaves the lock file in place, as the check after the block shows.
            shell::SingleInstance first(scope, privateDir.path());
            QCOMPARE(first.claim(), shell::InstanceClaim::First);
        }
        // A crashed run leaves its lock file and a socket file behind; nobody holds them.
        QVERIFY(QFile::exists(QDir(folder.path()).filePath("tilo05.lock")));
        const QString stale = QDir(privateDir.path()).filePath("tilo05-stale.sock");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path is a short fixed array; qstrncpy keeps within its size and always ends it with
        // a zero byte.
        qstrncpy(addr.sun_path, QFile::encodeName(stale).constData(), sizeof addr.sun_path);
        // bind creates the socket file, and closing the descriptor does not remove it. That leaves
        // a path on which nobody listens, and claim() must not take it for a running instance.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
        shell::SingleInstance again(scope, privateDir.path());
        QCOMPARE(again.claim(), shell::InstanceClaim::First);
    }

    void singleInstanceRefusesWhatOthersCouldHavePlanted()
    {
        QTemporaryDir folder, privateDir, target;
        const shell::InstanceScope scope{folder.path(), QStringLiteral("h:1/d/_pokl01")};
        // A link in place of the lock file is not followed.
        const QString victim = target.filePath(QStringLiteral("victim"));
        // The link points to a file that does not exist. Opening it with creation allowed would
        // create the target, and that is what the check on victim below would show.
        QVERIFY(QFile::link(victim, QDir(folder.path()).filePath("tilo05.lock")));
        shell::SingleInstance linked(scope, privateDir.path());
        QCOMPARE(linked.claim(), shell::InstanceClaim::Failed);
        QVERIFY(linked.failure().startsWith(QStringLiteral("Nelze ověřit, zda pokladna už neběží")));
        QVERIFY(!QFile::exists(victim));
        // A folder others can write is not private.
        QFile::remove(QDir(folder.path()).filePath("tilo05.lock"));
        // The lock file is gone by now, so the mode of the private folder is the only reason left
        // for the claim to fail.
        QVERIFY(::chmod(QFile::encodeName(privateDir.path()).constData(), 0777) == 0);
        shell::SingleInstance open(scope, privateDir.path());
        QCOMPARE(open.claim(), shell::InstanceClaim::Failed);
        QVERIFY(open.failure().contains(privateDir.path()));
    }

    void privateFolders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("privateDir");
        QTest::newRow("0700") << 0700 << true;
        // Others in the group may read the folder; what rules a folder out is that group or others
        // can write to it.
        QTest::newRow("0750") << 0750 << true;
        QTest::newRow("0770") << 0770 << false;
        QTest::newRow("0777") << 0777 << false;
        // The sticky bit only stops users from deleting each other's files. They can still create
        // new ones, so the folder does not count as private.
        QTest::newRow("1777 like /tmp") << 01777 << false;
    }
    void privateFolders()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), static_cast<mode_t>(mode)) == 0);
        QTEST(shell::isPrivateDir(dir.path()), "privateDir");
        // The link stands beside the temporary folder, not in it, so QTemporaryDir would not clear
        // it away and it is removed by hand below. A link is refused even when the folder behind
        // it would pass.
        const QString link = dir.path() + QStringLiteral(".link");
        QVERIFY(QFile::link(dir.path(), link));
        QVERIFY(!shell::isPrivateDir(link));
        QFile::remove(link);
    }

    void instanceFolderIsTheUsersOwn()
    {
        QTemporaryDir runtime, cache;
        // Set for the whole slot, so the fallback lands in a temporary folder and never in the
        // cache of the user running the tests.
        const EnvironmentVariable cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const QString fallback = QDir(cache.path()).filePath(QStringLiteral("tilo05"));
        {
            // Lives only to the end of this block; the next block sets the variable anew.
            const EnvironmentVariable xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
            QCOMPARE(shell::privateInstanceDir(), runtime.path());
            // A runtime folder that others can write is passed over.
            QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 01777) == 0);
            QCOMPARE(shell::privateInstanceDir(), fallback);
            // The call before created the fallback folder itself, with a mode that passes the same
            // check as any other private folder.
            QVERIFY(shell::isPrivateDir(fallback));
        }
        {
            // The null array unsets the variable, as on a system without a runtime folder.
            const EnvironmentVariable xdg("XDG_RUNTIME_DIR", QByteArray());
            QCOMPARE(shell::privateInstanceDir(), fallback);
            // Someone made the folder first, open to all: not used.
            QVERIFY(::chmod(QFile::encodeName(fallback).constData(), 0777) == 0);
            // With both places ruled out the result is an empty string; the folder's mode is not
            // repaired.
            QCOMPARE(shell::privateInstanceDir(), QString());
        }
    }

    void instanceScopeFollowsTheConfiguration()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pokladna")));
        // The configuration lies one level above the program's folder. Only the folder is created,
        // not the program file itself.
        writeFile(dir.filePath(QStringLiteral("varnel05.ini")),
                  "[LogOn]\r\nIP=DbServer\r\nSQLport=3307\r\nDatabase=firma\r\nCisloPC=05\r\n");
        const QString program = dir.filePath(QStringLiteral("pokladna/tilo05"));
        // The argument /d:jina takes precedence over Database=firma from the file.
        const shell::InstanceScope scope = shell::instanceScope(program, {QStringLiteral("/d:jina")});
        // Compared in canonical form because the temporary folder may itself be reached through a
        // link, and two paths to one folder must give the same scope.
        QCOMPARE(scope.programDir, QFileInfo(dir.filePath(QStringLiteral("pokladna"))).canonicalFilePath());
        // The host name is put in lower case, so "DbServer" and "dbserver" count as the same
        // server. The number 05 from CisloPC ends the table name.
        QCOMPARE(scope.workingTable, QStringLiteral("dbserver:3307/jina/_pokl05"));
    }

    // Numbers are brought to at least two digits after blanks are dropped: "001" becomes "01" and
    // "000" becomes "00". An empty field means the same as all centres. Text that is no number
    // stays as typed, and anything is cut to three characters.
    void centreField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("centre");
        QTest::newRow("one digit") << "1"
                                   << "01";
        QTest::newRow("empty") << ""
                               << "00";
        QTest::newRow("blanks") << " 7 "
                                << "07";
        QTest::newRow("leading zeros") << "001"
                                       << "01";
        QTest::newRow("all centres") << "000"
                                     << "00";
        QTest::newRow("three digits") << "123"
                                      << "123";
        QTest::newRow("longer than the field") << "1234"
                                               << "123";
        QTest::newRow("not a number") << "A1"
                                      << "A1";
    }
    void centreField()
    {
        QFETCH(QString, typed);
        QTEST(shell::centreText(typed), "centre");
    }

    void busyWindowRunsBackAndForthWhileShown()
    {
        BusyWindow busy;
        QVERIFY(!busy.stepTimer->isActive());
        busy.show();
        QVERIFY(busy.stepTimer->isActive());
        QCOMPARE(busy.stepTimer->interval(), 1000);
        QList<int> positions;
        // The steps are called directly, so the test does not wait 13 seconds for the timer. Ten
        // steps of 10 reach 100, then the direction turns and three more lead back to 70.
        for (int tick = 0; tick < 13; ++tick) {
            busy.nextStep();
            positions << busy.progressBar->value();
        }
        QCOMPARE(positions, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 90, 80, 70}));
        busy.hide();
        // Hiding has to stop the timer, or it would go on waking the program for a window nobody
        // sees.
        QVERIFY(!busy.stepTimer->isActive());
    }
};

// Supplies the main function and the application object that the widgets and event loops above
// need. The moc file is included after it because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(ShellLogicTest)
#include "shell_logic_test.moc"
