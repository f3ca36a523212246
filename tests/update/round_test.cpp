// The whole update round with the real parts: the installers made by
// packaging/make-update from the built tilo05 and regpost, signed with the
// maker's key, published on pyftpdlib on 127.0.0.1; version N installed in
// a folder and started on a test database; the installer replacing it and
// starting the cash register again; and the installers that must not run.
#include "updatefixture.h"

#include "main/program.h"
#include "support/controls.h"
#include "support/scripteddialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>

using namespace updatetest;
using testsupport::ScriptedDialogs;

namespace {

// Three builds of the same programs, told apart by their build time.
const QString kOlder = QStringLiteral("2026-01-05 09:00:00");      // N-1
const QString kInstalled = QStringLiteral("2026-02-05 09:00:00");  // N
const QString kNewer = QStringLiteral("2026-03-05 09:00:00");      // N+1

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error(program.toStdString() + " did not end");
    const QString output = QString::fromUtf8(p.readAll());
    if (exitCode)
        *exitCode = p.exitCode();
    else if (p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + output.toStdString());
    return output;
}

QString fileTime(const QString &path)
{
    return QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

ino_t inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The installers, made once: N-1, N and N+1 genuine, and one whose payload
// was damaged after its check sums were listed, then signed as it is.
class Releases {
public:
    Releases()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("files"));
        // Stripped as a release ships them: the payload stays small.
        for (const char *program : {UPDATE_TEST_TILO05, UPDATE_TEST_REGPOST})
            run(QStringLiteral("strip"), {QStringLiteral("-o"), files(QFileInfo(QString::fromUtf8(program)).fileName()),
                                          QString::fromUtf8(program)});
        QFile::copy(QStringLiteral(UPDATE_TEST_SCHEMA), files(QStringLiteral("schema.sql")));
        stage(QStringLiteral("payload"));
        pack(QStringLiteral("payload"), QStringLiteral("older"), QStringLiteral("2026.1"), kOlder);
        pack(QStringLiteral("payload"), QStringLiteral("installed"), QStringLiteral("2026.2"), kInstalled);
        pack(QStringLiteral("payload"), QStringLiteral("newer"), QStringLiteral("2026.3"), kNewer);
        stage(QStringLiteral("damaged-payload"));
        QFile regpost(dir_.filePath(QStringLiteral("damaged-payload/regpost")));
        regpost.open(QIODevice::Append);
        regpost.write("x");
        regpost.close();
        pack(QStringLiteral("damaged-payload"), QStringLiteral("damaged"), QStringLiteral("2026.3"), kNewer);
    }
    QString files(const QString &name = {}) const { return dir_.filePath(QStringLiteral("files/") + name); }
    QString release(const QString &which, const QString &name) const { return dir_.filePath(which + u'/' + name); }

private:
    void stage(const QString &payload)
    {
        run(QStringLiteral(UPDATE_TEST_MAKE_UPDATE),
            {QStringLiteral("stage"), dir_.filePath(payload), files(QStringLiteral("tilo05")),
             files(QStringLiteral("regpost")), files(QStringLiteral("schema.sql"))});
    }
    void pack(const QString &payload, const QString &out, const QString &version, const QString &built)
    {
        run(QStringLiteral(UPDATE_TEST_MAKE_UPDATE),
            {QStringLiteral("pack"), dir_.filePath(payload), dir_.filePath(out), QStringLiteral("--version"), version,
             QStringLiteral("--build-time"), built, QStringLiteral("--key"), Keys::get().makerPrivate()});
    }
    QTemporaryDir dir_;
};

// A suite folder: base/varnel05.ini naming the test database and the update
// server, base/pokladna with N installed by its own installer and the files
// a workstation keeps there, base/ftp the server's root.
class Workstation {
public:
    explicit Workstation(const Releases &releases)
    {
        QDir(base()).mkpath(QStringLiteral("pokladna"));
        QDir(base()).mkpath(QStringLiteral("ftp/kelmar/varnel05"));
        int rc = -1;
        const QString output = run(releases.release(QStringLiteral("installed"), QStringLiteral("setuptilo.exe")),
                                   {QStringLiteral("/DIR=") + programDir() + u'/', QStringLiteral("/NOSTART")}, &rc);
        if (rc != 0)
            throw std::runtime_error("installing N failed: " + output.toStdString());
        // The log of the rounds starts empty.
        QDir(dir_.filePath(QStringLiteral("updlog"))).removeRecursively();
        QFile::copy(Keys::get().makerPublic(), inProgram(QStringLiteral("maker-pub.pem")));
        for (const auto &[name, content] : kept())
            writeFile(inProgram(name), content);
    }

    // varnel05.ini: the test database and the update server.
    void configure(const testsupport::TestDatabase &database, int ftpPort) const
    {
        const db::ConnectOptions o = database.options();
        const QString ini = dir_.filePath(QStringLiteral("varnel05.ini"));
        writeFile(ini, QStringLiteral("[LogOn]\r\nIP=%1\r\nSQLport=%2\r\nUser=%3\r\nPassword=%4\r\nDatabase=%5\r\n"
                                      "CisloPC=03\r\nFTP=127.0.0.1\r\nFTPport=%6\r\nFTPuser=%7\r\nFTPpassword=%8\r\n"
                                      "UpdateKey=maker-pub.pem\r\n")
                           .arg(QString::fromStdString(o.host))
                           .arg(o.port)
                           .arg(QString::fromStdString(o.user), QString::fromStdString(o.password),
                                QString::fromStdString(o.database))
                           .arg(ftpPort)
                           .arg(kUser, kPassword)
                           .toUtf8());
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    }

    // What the workstation keeps in the program folder and no installer owns.
    static QList<std::pair<QString, QByteArray>> kept()
    {
        return {{QStringLiteral("tilo05.INI"), "[TForm1]\r\ncst_Text=01\r\nfir_Text=Pekárna\r\n"},
                {QStringLiteral("regpost.ini"), "[MySql]\r\nHost=127.0.0.1\r\n"},
                {QStringLiteral("seznamic.txt"), "CZ12345678;Pekárna s.r.o.;\r\n"},
                {QStringLiteral("podpis.p12"), QByteArray("\x30\x82\x01\x00 certificate", 16)}};
    }
    QStringList changedKeptFiles() const
    {
        QStringList changed;
        for (const auto &[name, content] : kept())
            if (readAll(inProgram(name)) != content)
                changed << name;
        return changed;
    }

    // The release's three files on the server.
    void publish(const Releases &releases, const QString &installer, const QString &versionFile) const
    {
        const auto put = [&](const QString &from, const QString &name) {
            QFile::remove(published(name));
            if (!QFile::copy(releases.release(from, name), published(name)))
                throw std::runtime_error("cannot publish " + name.toStdString());
        };
        put(installer, QStringLiteral("setuptilo.exe"));
        put(installer, QStringLiteral("setuptilo.exe.sig"));
        put(versionFile, QStringLiteral("setuptilo.ver"));
    }
    void unpublish() const
    {
        for (const char *name : {"setuptilo.exe", "setuptilo.exe.sig", "setuptilo.ver"})
            QFile::remove(published(QLatin1String(name)));
    }

    QString base() const { return dir_.path(); }
    QString serverRoot() const { return dir_.filePath(QStringLiteral("ftp")); }
    QString programDir() const { return dir_.filePath(QStringLiteral("pokladna")); }
    QString programFile() const { return inProgram(QStringLiteral("tilo05")); }
    QString inProgram(const QString &name) const { return dir_.filePath(QStringLiteral("pokladna/") + name); }
    QString published(const QString &name) const
    {
        return dir_.filePath(QStringLiteral("ftp/kelmar/varnel05/") + name);
    }
    QString log(const QString &name) const { return dir_.filePath(name); }
    QStringList logLines(const QString &name) const
    {
        return QString::fromUtf8(readAll(log(name))).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
};

MainWindow *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<MainWindow *>(w))
            return f;
    return nullptr;
}

struct Run {
    int exitCode = -1;
    QString about;  // the about page's version text, when the main window came up
};

// The cash register of the folder started as main starts it, in this
// process: "Konec" as soon as the main window is up. A start that has not
// ended after two minutes is stopped with exit code 99.
Run startCashRegister(const Workstation &w, ScriptedDialogs &dialogs, const QTemporaryDir &instanceDir)
{
    StartOptions o;
    o.programFile = w.programFile();
    o.splashMinimumSeconds = 0;
    o.connectTimeoutSeconds = 5;
    o.instanceDir = instanceDir.path();
    Run r;
    bool pressed = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MainWindow *f = mainWindow();
        if (pressed || !f || !f->isVisible() || f->splashShowing())
            return;
        pressed = true;
        r.about = control<QLabel>(*f, "versionLabel")->text();
        control<QPushButton>(*f, "quitButton")->click();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    poll.start();
    guard.start(120000);
    r.exitCode = runTilo05(std::move(o), &dialogs);
    return r;
}

// The first line of the update log with `text`, waited for as the detached
// installer writes it.
QString waitForLogLine(const Workstation &w, const QString &text)
{
    for (int i = 0; i < 1200; ++i) {
        for (const QString &line : w.logLines(QStringLiteral("updlog/pokladna.log")))
            if (line.contains(text))
                return line;
        QThread::msleep(50);
    }
    return {};
}

// The process the installer started again, from its line in the update log.
qint64 restartedPid(const Workstation &w)
{
    static const QRegularExpression pid(QStringLiteral("Pokladna spuštěna znovu \\(pid (\\d+)\\)"));
    return pid.match(waitForLogLine(w, QStringLiteral("Pokladna spuštěna znovu"))).captured(1).toLongLong();
}

bool running(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

// The file the process runs, or "... (deleted)" when it was replaced since.
QString executableOf(qint64 pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QByteArray environmentOf(qint64 pid, const QByteArray &name)
{
    for (const QByteArray &entry : readAll(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
        if (entry.startsWith(name + '='))
            return entry.mid(name.size() + 1);
    return {};
}

// The cash register the installer started has no one at its keyboard here.
void endProcess(qint64 pid)
{
    if (pid <= 0 || !running(pid))
        return;
    ::kill(pid_t(pid), SIGTERM);
    for (int i = 0; i < 600 && running(pid); ++i)
        QThread::msleep(50);
}

struct ProcessEnder {
    qint64 pid = 0;
    ~ProcessEnder() { endProcess(pid); }
};

}  // namespace

class UpdateRoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        try {
            releases_ = std::make_unique<Releases>();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() { releases_.reset(); }

    void nUpdatesItselfToTheNextBuildAndStartsAgain()
    {
        testsupport::TestDatabase database;
        Workstation w(*releases_);
        FtpServer ftp(w.serverRoot());
        w.configure(database, ftp.port());
        QCOMPARE(fileTime(w.programFile()), kInstalled);
        const ino_t installedFile = inode(w.programFile());
        w.publish(*releases_, QStringLiteral("newer"), QStringLiteral("newer"));
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;

        // N starts, announces the update and ends before its main window.
        const Run first = startCashRegister(w, dialogs, instanceDir);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("Nyní bude aktualizován program Pokladna.\nNutný restart programu!")});

        // The installer waited for it, replaced the files and started it again.
        ProcessEnder restarted{restartedPid(w)};
        QVERIFY2(restarted.pid > 0, qPrintable(w.logLines(QStringLiteral("updlog/pokladna.log")).join(u'\n')));
        const QStringList updates = w.logLines(QStringLiteral("updlog/pokladna.log"));
        QCOMPARE(updates.size(), 3);
        QVERIFY2(updates[0].endsWith(QStringLiteral(" - NOVÁ VERZE programu")), qPrintable(updates[0]));
        QVERIFY2(updates[1].endsWith(QStringLiteral(" - Nainstalována verze 2026.3 (sestavení 2026-03-05 09:00:00) do "
                                                    "složky ") +
                                     w.programDir() + u'.'),
                 qPrintable(updates[1]));
        // Renamed into place, dated by the build, whole.
        QVERIFY(inode(w.programFile()) != installedFile);
        QCOMPARE(fileTime(w.programFile()), kNewer);
        for (const char *name : {"tilo05", "regpost", "schema.sql"})
            QVERIFY2(readAll(w.inProgram(QLatin1String(name))) == readAll(releases_->files(QLatin1String(name))), name);
        QCOMPARE(w.changedKeptFiles(), QStringList());
        QCOMPARE(QDir(w.programDir()).entryList({QStringLiteral(".setuptilo.*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        // The new file runs, on the display the old one had.
        QCOMPARE(executableOf(restarted.pid), canonical(w.programFile()));
        QCOMPARE(environmentOf(restarted.pid, "QT_QPA_PLATFORM"), qgetenv("QT_QPA_PLATFORM"));
        QCOMPARE(environmentOf(restarted.pid, "DISPLAY"), qgetenv("DISPLAY"));
        // Its own check compared N+1 with N+1: nothing newer, no loop.
        const QStringList nothingNewer{QStringLiteral("Verze programu: ") + kNewer,
                                       QStringLiteral("Verze internet: ") + kNewer};
        QTRY_COMPARE_WITH_TIMEOUT(w.logLines(QStringLiteral("pokladna/verze.log")), nothingNewer, 60000);
        endProcess(restarted.pid);
        QVERIFY(!running(restarted.pid));

        // A further start: nothing newer, and the about page shows N+1's build.
        ScriptedDialogs again;
        const Run further = startCashRegister(w, again, instanceDir);
        QCOMPARE(further.exitCode, 0);
        QVERIFY2(again.messages.empty(), qPrintable(again.texts().join(u'|')));
        QVERIFY2(further.about.endsWith(QStringLiteral("\nsestavení: ") + kNewer), qPrintable(further.about));
        QCOMPARE(w.logLines(QStringLiteral("pokladna/verze.log")), nothingNewer);
        QCOMPARE(w.logLines(QStringLiteral("updlog/pokladna.log")).size(), 3);
    }

    void installersThatMustNotRunLeaveNAsItIs_data()
    {
        QTest::addColumn<QString>("installer");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<QString>("reason");  // in vvarnel.log
        QTest::newRow("N+1 changed after it was signed")
            << "newer" << true << "Podpis souboru setuptilo.exe neodpovídá klíči výrobce; soubor se nespustí.";
        QTest::newRow("N-1's genuine installer under N+1's version file")
            << "older" << false
            << "Soubor setuptilo.exe je sestaven 2026-01-05 09:00:00, není novější než běžící program "
               "(2026-02-05 09:00:00); aktualizace se neprovede.";
    }
    void installersThatMustNotRunLeaveNAsItIs()
    {
        QFETCH(QString, installer);
        QFETCH(bool, tampered);
        QFETCH(QString, reason);
        testsupport::TestDatabase database;
        Workstation w(*releases_);
        FtpServer ftp(w.serverRoot());
        w.configure(database, ftp.port());
        const ino_t installedFile = inode(w.programFile());
        w.publish(*releases_, installer, QStringLiteral("newer"));
        if (tampered) {
            QFile exe(w.published(QStringLiteral("setuptilo.exe")));
            QVERIFY(exe.open(QIODevice::Append));
            exe.write("\n");
        }
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;

        // Nothing announced: N goes on to its main window.
        const Run r = startCashRegister(w, dialogs, instanceDir);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(dialogs.messages.empty(), qPrintable(dialogs.texts().join(u'|')));
        QVERIFY2(r.about.endsWith(QStringLiteral("\nsestavení: ") + kInstalled), qPrintable(r.about));

        QVERIFY2(w.logLines(QStringLiteral("ftplog/vvarnel.log")).contains(reason),
                 qPrintable(w.logLines(QStringLiteral("ftplog/vvarnel.log")).join(u'\n')));
        QVERIFY(!QFileInfo::exists(w.inProgram(QStringLiteral("setuptilo.exe"))));
        QVERIFY(!QFileInfo::exists(w.log(QStringLiteral("updlog/pokladna.log"))));
        QCOMPARE(inode(w.programFile()), installedFile);
        QCOMPARE(fileTime(w.programFile()), kInstalled);
    }

    void aPayloadDamagedAfterVerificationLeavesNRunning()
    {
        testsupport::TestDatabase database;
        Workstation w(*releases_);
        FtpServer ftp(w.serverRoot());
        w.configure(database, ftp.port());
        const ino_t installedFile = inode(w.programFile());
        const QByteArray installedRegpost = readAll(w.inProgram(QStringLiteral("regpost")));
        w.publish(*releases_, QStringLiteral("damaged"), QStringLiteral("damaged"));
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;

        // Signed and newer: announced, and the installer started.
        const Run r = startCashRegister(w, dialogs, instanceDir);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        // The maker would take it off the server; the test ends N anyway.
        w.unpublish();

        // The installer's own check found it and changed nothing.
        const QString refused = waitForLogLine(w, QStringLiteral("se neprovedla"));
        QVERIFY2(refused.endsWith(QStringLiteral(" - Aktualizace na verzi 2026.3 (sestavení 2026-03-05 09:00:00) se "
                                                 "neprovedla: obsah instalátoru je poškozen (kontrolní součty "
                                                 "nesouhlasí). Nic nebylo změněno.")),
                 qPrintable(refused));
        ProcessEnder restarted{restartedPid(w)};
        QVERIFY(restarted.pid > 0);
        QCOMPARE(executableOf(restarted.pid), canonical(w.programFile()));
        QCOMPARE(inode(w.programFile()), installedFile);
        QCOMPARE(fileTime(w.programFile()), kInstalled);
        QCOMPARE(readAll(w.inProgram(QStringLiteral("regpost"))), installedRegpost);
        QCOMPARE(w.changedKeptFiles(), QStringList());
        QCOMPARE(QDir(w.programDir()).entryList({QStringLiteral(".setuptilo.*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QVERIFY(running(restarted.pid));
    }

private:
    std::unique_ptr<Releases> releases_;
};

QTEST_MAIN(UpdateRoundTest)
#include "round_test.moc"
