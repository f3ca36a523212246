// The update check against a real FTP server on the loopback: what it
// decides for each published state, what the server saw, what it logged,
// and that the password reaches neither a log nor the output.
#include "updatefixture.h"
#include "vsftpd.h"

#include "update/check.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

using namespace updatetest;

namespace {

// Standard output and standard error of the process, caught in a file while
// the object lives.
class CapturedOutput {
public:
    // Members are initialised in the order of their declaration, so dir_ already exists when path_
    // is built from it. The redirection works on file descriptors, so it catches C stdio, Qt
    // messages and whatever a child process writes to inherited descriptors.
    CapturedOutput() : path_(dir_.filePath(QStringLiteral("output")))
    {
        // Text still buffered from before the capture has to leave first; otherwise it would be
        // written into the file later and be taken for output of the check.
        std::fflush(stdout);
        std::fflush(stderr);
        const int file = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The copies are taken before dup2 replaces descriptors 1 and 2; without them the real
        // output could not be brought back.
        savedOut_ = ::dup(STDOUT_FILENO);
        savedErr_ = ::dup(STDERR_FILENO);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    // Covers the case where text() was not reached, for example because the check threw. After
    // text() this does nothing.
    ~CapturedOutput() { restore(); }
    // Ends the capture before reading, so the file holds everything. A second call gives the same
    // bytes, since restore() then returns at once and the file stays until dir_ is destroyed.
    QByteArray text()
    {
        restore();
        return readAll(path_);
    }

private:
    // Can run more than once: the first call closes the saved descriptors and sets them to -1, and
    // later calls stop at the test.
    void restore()
    {
        if (savedOut_ < 0)
            return;
        // Flushed while the descriptors still point at the file. After the dup2 calls the buffered
        // rest would go to the real output and be missing from text().
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedOut_, STDOUT_FILENO);
        ::dup2(savedErr_, STDERR_FILENO);
        ::close(savedOut_);
        ::close(savedErr_);
        // A negative value marks the capture as ended; a kept number might by then belong to
        // another open file, which a second restore() would copy and close.
        savedOut_ = savedErr_ = -1;
    }
    // Must stay declared before path_, which is computed from it. The folder with the captured
    // file is removed when the object dies.
    QTemporaryDir dir_;
    QString path_;
    int savedOut_ = -1, savedErr_ = -1;
};

// Leaves the time limit and the installer's size limit at their defaults. Tests that need other
// limits change the returned request and call the check themselves instead of using runCheck().
update::CheckRequest requestFor(const UpdateFolder &folder, const QString &ownAddress = QStringLiteral("127.0.0.1"))
{
    update::CheckRequest r;
    r.programFile = folder.programFile();
    r.programDir = folder.programDir();
    r.settingsFile = folder.settingsFile();
    r.sharedFile = folder.sharedFile();
    r.ownAddress = ownAddress;
    return r;
}

// Runs the check once with the process output redirected. The output is handed over when the
// caller asks for it and otherwise dropped.
update::CheckResult runCheck(const UpdateFolder &folder, QByteArray *output = nullptr,
                             const QString &ownAddress = QStringLiteral("127.0.0.1"))
{
    const update::CheckRequest r = requestFor(folder, ownAddress);
    // Starts after the request is built and ends before the return, so that just the check's own
    // output is caught and the caller's failure messages still reach the terminal.
    CapturedOutput captured;
    const update::CheckResult result = update::Aktualizaceprogr(r);
    const QByteArray text = captured.text();
    if (output)
        *output = text;
    return result;
}

// Empty lines are dropped, so an empty setting shifts the lines after it up by one. Tests that
// address a line by index or count lines depend on this.
QStringList logLines(const UpdateFolder &folder, const QString &relative)
{
    return QString::fromUtf8(readAll(folder.log(relative))).split(u'\n', Qt::SkipEmptyParts);
}

// The password is in the two settings files and nowhere else.
void expectPasswordNowhere(const UpdateFolder &folder, const QByteArray &output)
{
    // Searched for as UTF-8 bytes, because both the captured output and the files are compared as
    // raw bytes.
    const QByteArray secret = kPassword.toUtf8();
    EXPECT_FALSE(output.contains(secret)) << output.constData();
    // Goes through the files found after the run, so a file the check newly creates is searched
    // too, not just the known logs.
    for (const QString &file : folder.allFiles()) {
        if (file == folder.sharedFile() || file == folder.settingsFile())
            continue;
        EXPECT_FALSE(readAll(file).contains(secret)) << file.toStdString();
    }
}

// The program file is dated 2024-03-05 08:30:15.
const QString kProgramVersion = QStringLiteral("2024-03-05 08:30:15");
// The smallest step the time format can express: 08:30:16 against 08:30:15. An "A" for it shows
// that the comparison goes down to the second.
const QString kOneSecondNewer = QStringLiteral("2024-03-05 08:30:16");

// One published state and the answer it must give. The answers as the tests use them: "A" means a
// proven installer lies in the program folder, "N" that there is nothing to update, "E" that the
// check failed or refused something.
struct PublishedCase {
    const char *name;
    // Called after the folder has been configured, so a case can also change the settings or
    // remove the key, not just publish files.
    std::function<void(UpdateFolder &)> publish;
    const char *expected;
};

}  // namespace

// Each case gets its own folder and server, so no file or log of one case can influence the next.
// Besides the code, the test checks what is left on the disk: the published bytes and their digest
// for "A", no installer and an empty digest otherwise.
TEST(UpdateCheck, DecidesByWhatIsPublishedAndKeepsOnlyAProvenInstaller)
{
    const PublishedCase cases[] = {
        {"a newer installer signed by the maker",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             f.publishInstaller(Keys::get().makerPrivate());
         },
         "A"},
        {"the same version",
         [](UpdateFolder &f) {
             // Equal times are not an update: 08:30:15 against 08:30:15 gives "N", even though a
             // valid installer is there.
             f.publishVersionBuilt(kProgramVersion);
             f.publishInstaller(Keys::get().makerPrivate());
         },
         "N"},
        {"an older version",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(QStringLiteral("2023-12-31 23:59:59"));
             f.publishInstaller(Keys::get().makerPrivate());
         },
         "N"},
        {"a second line of two TAB fields",
         [](UpdateFolder &f) {
             // The version is the third TAB field of the second line. Here the time stands in the
             // second field, so the third is absent; this counts as nothing new ("N"), even with
             // the year 2099.
             f.publishVersion("Pokladna\ntilo05\t2099-01-01 00:00:00\n");
             f.publishInstaller(Keys::get().makerPrivate());
         },
         "N"},
        {"one line only",
         [](UpdateFolder &f) {
             // The line would do as a second line, but it stands first. A file without a second
             // line is an error, unlike a second line that lacks its third field.
             f.publishVersion("tilo05\t0.9\t2099-01-01 00:00:00\n");
             f.publishInstaller(Keys::get().makerPrivate());
         },
         "E"},
        {"no version file", [](UpdateFolder &) {}, "E"},
        // A folder that cannot be entered does not matter: the files are
        // looked for where the login left the session.
        {"no folder kelmar/varnel05, the files in the login folder",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             f.publishInstaller(Keys::get().makerPrivate());
             // The files are moved out before rmpath, which removes only empty folders. The server
             // root then holds all three files, and the configured folder no longer exists.
             for (const char *name : {"setuptilo.ver", "setuptilo.exe", "setuptilo.exe.sig"})
                 QFile::rename(f.published(QLatin1String(name)), f.serverRoot() + u'/' + QLatin1String(name));
             QDir(f.serverRoot()).rmpath(QStringLiteral("kelmar/varnel05"));
         },
         "A"},
        {"an installer changed after it was signed",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             f.publishInstaller(Keys::get().makerPrivate());
             // The signature file stays as it was, made for the earlier content, so it no longer
             // fits these bytes.
             writeFile(f.published(QStringLiteral("setuptilo.exe")), "#!/bin/sh\nrm -rf \"$HOME\"\n");
         },
         "E"},
        {"an installer signed by another key",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             // The signature is well formed and fits the file, but the configured public key is
             // the maker's, so it cannot be verified with it.
             f.publishInstaller(Keys::get().otherPrivate());
         },
         "E"},
        {"an installer without a signature",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             f.publishInstaller(Keys::get().makerPrivate());
             QFile::remove(f.published(QStringLiteral("setuptilo.exe.sig")));
         },
         "E"},
        // Whoever controls the server folder can publish any version file;
        // the signed header of the installer says how old it really is.
        {"an old genuine installer under a newer version file",
         [](UpdateFolder &f) {
             // The version file claims 2099 and passes the first comparison; the installer's own
             // build time of 2023 is older than the program's 2024, so the second comparison
             // refuses it.
             f.publishVersionBuilt(QStringLiteral("2099-01-01 00:00:00"));
             f.publishInstaller(Keys::get().makerPrivate(), QStringLiteral("2023-12-31 23:59:59"));
         },
         "E"},
        {"a genuine installer as old as the program",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             // The version file says 08:30:16, the installer says 08:30:15, the same as the
             // program. Equal is not newer here either, but the answer is "E" and not "N", because
             // an update had already been announced.
             f.publishInstaller(Keys::get().makerPrivate(), kProgramVersion);
         },
         "E"},
        {"a genuine installer without its build time",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             // Month 13 makes the build time unreadable. The signature is genuine, yet an
             // installer whose age cannot be told is refused.
             f.publishInstaller(Keys::get().makerPrivate(), QStringLiteral("2099-13-01 00:00:00"));
         },
         "E"},
        {"no maker's key configured",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             f.publishInstaller(Keys::get().makerPrivate());
             // An empty key setting must not mean that the signature goes unchecked: the update is
             // refused.
             UpdateFolder::setLogOn(f.sharedFile(), {{"UpdateKey", QString()}});
         },
         "E"},
        {"the maker's key configured but missing",
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             f.publishInstaller(Keys::get().makerPrivate());
             // The setting still names the file. A key that cannot be read is treated like a
             // missing signature and gives "E".
             QFile::remove(f.inProgram(QStringLiteral("maker-pub.pem")));
         },
         "E"},
    };
    for (const PublishedCase &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFolder folder;
        // The order matters: the server needs the folder's root, configure() needs the port the
        // server got, and publish() comes last because some cases alter what configure() wrote.
        FtpServer server(folder.serverRoot());
        folder.configure(server.port());
        c.publish(folder);
        QByteArray output;
        const update::CheckResult result = runCheck(folder, &output);
        EXPECT_EQ(result.code, QLatin1String(c.expected));
        const QString installer = folder.inProgram(QStringLiteral("setuptilo.exe"));
        if (result.code == QLatin1String("A")) {
            // In the case without the folder the installer was moved to the server root, so an
            // empty read here leads to a second look there.
            QByteArray published = readAll(folder.published(QStringLiteral("setuptilo.exe")));
            if (published.isEmpty())
                published = readAll(folder.serverRoot() + QStringLiteral("/setuptilo.exe"));
            EXPECT_EQ(readAll(installer), published);
            // The digest in the result must belong to the file as it lies on the disk, so that the
            // caller can compare the two later.
            EXPECT_EQ(result.installerDigest, sha256(readAll(installer)));
        } else {
            // Neither the file nor a digest may remain after "N" or "E"; a leftover installer
            // could be mistaken for a proven one.
            EXPECT_FALSE(QFileInfo::exists(installer));
            EXPECT_TRUE(result.installerDigest.isEmpty());
        }
        expectPasswordNowhere(folder, output);
    }
}

// Looks at the reasons in the log, where the table above looks at the code alone. Both lines must
// be there: the signature was accepted, and the refusal came from the build time.
TEST(UpdateCheck, RefusesAGenuineInstallerNotNewerThanTheProgramAndSaysWhy)
{
    UpdateFolder folder;
    FtpServer server(folder.serverRoot());
    folder.configure(server.port());
    folder.publishVersionBuilt(QStringLiteral("2099-01-01 00:00:00"));
    folder.publishInstaller(Keys::get().makerPrivate(), QStringLiteral("2023-12-31 23:59:59"));

    EXPECT_EQ(runCheck(folder).code, QLatin1String("E"));

    const QStringList steps = logLines(folder, QStringLiteral("../ftplog/vvarnel.log"));
    EXPECT_TRUE(steps.contains(QStringLiteral("Podpis souboru setuptilo.exe ověřen klíčem výrobce.")));
    // The whole line is compared, with both times in it, so a change of the wording in the check
    // has to be made here as well.
    EXPECT_TRUE(steps.contains(QStringLiteral("Soubor setuptilo.exe je sestaven 2023-12-31 23:59:59, není novější "
                                              "než běžící program (2024-03-05 08:30:15); aktualizace se neprovede.")))
        << steps.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.inProgram(QStringLiteral("setuptilo.exe"))));
}

// The logs are compared as complete lists, so an extra, missing or reordered line fails the test,
// not just a wrong one.
TEST(UpdateCheck, LogsEveryStepAndFallsBackToPlainFtpWithoutTls)
{
    UpdateFolder folder;
    FtpServer server(folder.serverRoot(), FtpServer::Tls::None);
    folder.configure(server.port());
    folder.publishVersionBuilt(kOneSecondNewer);
    folder.publishInstaller(Keys::get().makerPrivate());

    EXPECT_EQ(runCheck(folder).code, QLatin1String("A"));

    // The seven settings lines that open both connection logs, the host first, the port second and
    // the passive switch last. Other tests rely on these positions and on the number seven.
    const QStringList settings{QStringLiteral("127.0.0.1"),     QString::number(server.port()),
                               QStringLiteral("kelmar"),        QStringLiteral("kelmar/varnel05"),
                               QStringLiteral("setuptilo.ver"), QStringLiteral("setuptilo.exe"),
                               QStringLiteral("true")};
    // The server's replies in the order of the session. The three completed transfers are the
    // version file, the installer and its signature; the signature is verified before the session
    // is closed.
    const QStringList steps{QStringLiteral("230 Login successful."),
                            QStringLiteral("250 \"/kelmar/varnel05\" is the current directory."),
                            QStringLiteral("200 Type set to: Binary."),
                            QStringLiteral("226 Transfer complete."),
                            QStringLiteral("226 Transfer complete."),
                            QStringLiteral("226 Transfer complete."),
                            QStringLiteral("Podpis souboru setuptilo.exe ověřen klíčem výrobce."),
                            QStringLiteral("221 Goodbye.")};
    // The short log ends with the outcome of the login, so it takes just the first of the steps;
    // the long log takes them all.
    EXPECT_EQ(logLines(folder, QStringLiteral("../ftplog/varnel.log")), settings + steps.mid(0, 1));
    EXPECT_EQ(logLines(folder, QStringLiteral("../ftplog/vvarnel.log")), settings + steps);
    EXPECT_EQ(logLines(folder, QStringLiteral("verze.log")),
              (QStringList{QStringLiteral("Verze programu: 2024-03-05 08:30:15"),
                           QStringLiteral("Verze internet: 2024-03-05 08:30:16")}));
    // Asked for TLS, was refused, and went on in plain FTP.
    const QStringList commands = server.commands();
    // AUTH shows that TLS was tried. PROT makes sense only after TLS is established, so it must be
    // absent, while RETR shows that the files were fetched all the same.
    EXPECT_TRUE(commands.contains(QStringLiteral("AUTH")));
    EXPECT_FALSE(commands.contains(QStringLiteral("PROT")));
    EXPECT_TRUE(commands.contains(QStringLiteral("RETR")));
}

TEST(UpdateCheck, UsesTlsOnBothConnectionsWhenTheServerOffersIt)
{
    UpdateFolder folder;
    FtpServer server(folder.serverRoot());
    folder.configure(server.port());
    folder.publishVersionBuilt(kOneSecondNewer);
    folder.publishInstaller(Keys::get().makerPrivate());

    EXPECT_EQ(runCheck(folder).code, QLatin1String("A"));

    const QStringList journal = server.journal();
    const QStringList commands = server.commands();
    // Gives the position of the first occurrence, or -1 when the command was not sent.
    const auto at = [&](const char *command) { return commands.indexOf(QLatin1String(command)); };
    // Stops the test here if AUTH is absent: its -1 would be less than any real position and the
    // comparisons below would pass wrongly. With AUTH at 0 or later, they also prove that USER and
    // PASS were sent.
    ASSERT_GE(at("AUTH"), 0) << journal.join(u'\n').toStdString();
    EXPECT_LT(at("AUTH"), at("USER"));
    EXPECT_LT(at("AUTH"), at("PASS"));
    // A journal line is the peer address, the command and its argument. PROT P asks for encrypted
    // data connections, and it has to come before the first file is requested.
    EXPECT_TRUE(journal.contains(QStringLiteral("127.0.0.1 PROT P")));
    EXPECT_LT(at("PROT"), at("RETR"));
}

// The comparison is case-sensitive: "True" gives passive mode, while "true" gives active mode and
// is logged as "false". The logged word is therefore the mode that was decided, not the text of
// the setting.
TEST(UpdateCheck, PassiveOnlyForTheExactTextTrue)
{
    const struct {
        const char *passive;
        bool passiveMode;
        const char *logged;
    } cases[] = {
        {"True", true, "true"},
        {"true", false, "false"},
        {"False", false, "false"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.passive);
        UpdateFolder folder;
        FtpServer server(folder.serverRoot());
        folder.configure(server.port(), QString::fromLatin1(c.passive));
        folder.publishVersionBuilt(kOneSecondNewer);
        folder.publishInstaller(Keys::get().makerPrivate());

        EXPECT_EQ(runCheck(folder).code, QLatin1String("A"));

        const QStringList commands = server.commands();
        // The client may use the extended or the older command for either mode, so one of the two
        // is enough.
        const bool passiveSeen = commands.contains(QStringLiteral("EPSV")) || commands.contains(QStringLiteral("PASV"));
        const bool activeSeen = commands.contains(QStringLiteral("EPRT")) || commands.contains(QStringLiteral("PORT"));
        EXPECT_EQ(passiveSeen, c.passiveMode) << commands.join(u' ').toStdString();
        EXPECT_EQ(activeSeen, !c.passiveMode) << commands.join(u' ').toStdString();
        // Index 6 is the seventh settings line. value() gives an empty string when the log is
        // shorter, so the test fails with a message instead of reading out of range.
        EXPECT_EQ(logLines(folder, QStringLiteral("../ftplog/varnel.log")).value(6), QLatin1String(c.logged));
    }
}

// The server notes the peer address of each command, which shows from where the client connected.
// In active mode the address the client announces for the data connection is checked as well.
TEST(UpdateCheck, TheConnectionsGoOutFromTheOwnAddress)
{
    // The last matching address found is used. Any of them will do, as the loopback server can
    // tell it from 127.0.0.1.
    QString external;  // an address of this machine that is not the loopback
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            external = a.toString();
    // Without a second address the first two cases could not be told from the default, so the test
    // is skipped rather than passed.
    if (external.isEmpty())
        GTEST_SKIP() << "this machine has no IPv4 address besides the loopback";

    const struct {
        const char *name;
        QString own;
        const char *passive;
        QString seen;  // the peer address the server sees, and the one it connects back to
    } cases[] = {
        {"passive from the own address", external, "True", external},
        {"active from and back to the own address", external, "true", external},
        // Neither can reach another machine: the system chooses.
        {"the fallback address", QStringLiteral("255.255.255.255"), "true", QStringLiteral("127.0.0.1")},
        {"a loopback name", QStringLiteral("127.0.1.1"), "true", QStringLiteral("127.0.0.1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFolder folder;
        FtpServer server(folder.serverRoot());
        folder.configure(server.port(), QString::fromLatin1(c.passive));
        folder.publishVersionBuilt(kOneSecondNewer);
        folder.publishInstaller(Keys::get().makerPrivate());

        EXPECT_EQ(runCheck(folder, nullptr, c.own).code, QLatin1String("A"));

        for (const QString &line : server.journal()) {
            // The first word of a journal line is the peer address, so this covers the commands of
            // the whole session.
            EXPECT_EQ(line.section(u' ', 0, 0), c.seen) << line.toStdString();
            const QString command = line.section(u' ', 1, 1);
            if (command == QLatin1String("EPRT") || command == QLatin1String("PORT")) {
                // PORT writes the address with commas and adds the port as two more numbers:
                // 127,0,0,1,200,10 becomes 127.0.0.1.200.10, which contains the address. EPRT has
                // dots already, so the replacement leaves its address as it is.
                const QString argument = line.section(u' ', 2).replace(u',', u'.');
                EXPECT_TRUE(argument.contains(c.seen)) << line.toStdString();
            }
        }
    }
}

// Two ways to fail before any file is asked for. Both must give "E", name the reason in both
// connection logs and leave no trace of the password.
TEST(UpdateCheck, NoConnectionOrLoginGivesEAndLogsTheReason)
{
    QTcpServer closed;  // a port nobody listens on once it is closed
    // The system picks a free port, which is then released. Connecting to it is refused at once,
    // so the case does not wait for a time-out.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();

    const struct {
        const char *name;
        bool wrongPassword;
        const char *message;  // the start of the eighth line of varnel.log
    } cases[] = {
        {"login refused", true, "530 "},
        {"server unreachable", false, "Failed to connect"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFolder folder;
        FtpServer server(folder.serverRoot());
        folder.configure(c.wrongPassword ? server.port() : closedPort);
        // The wrong password contains the right one as its beginning, so the search at the end
        // would also find the wrong one in a log or in the output.
        if (c.wrongPassword)
            UpdateFolder::setLogOn(folder.sharedFile(), {{"FTPpassword", kPassword + QStringLiteral("x")}});
        folder.publishVersionBuilt(kOneSecondNewer);
        folder.publishInstaller(Keys::get().makerPrivate());
        QByteArray output;

        EXPECT_EQ(runCheck(folder, &output).code, QLatin1String("E"));

        const QStringList varnel = logLines(folder, QStringLiteral("../ftplog/varnel.log"));
        // Seven settings lines and the reason. An assertion that stops the test, since at(7) below
        // must not be called on a shorter list.
        ASSERT_EQ(varnel.size(), 8);
        EXPECT_TRUE(varnel.at(7).startsWith(QLatin1String(c.message))) << varnel.at(7).toStdString();
        // The connection's message and the closing, nothing more.
        const QStringList vvarnel = logLines(folder, QStringLiteral("../ftplog/vvarnel.log"));
        // Seven settings lines, the same reason as in the short log, and the closing line.
        ASSERT_EQ(vvarnel.size(), 9);
        EXPECT_EQ(vvarnel.at(7), varnel.at(7));
        EXPECT_FALSE(server.commands().contains(QStringLiteral("RETR")));
        // The version log is written once a published version is known, which cannot happen
        // without a login.
        EXPECT_FALSE(QFileInfo::exists(folder.inProgram(QStringLiteral("verze.log"))));
        expectPasswordNowhere(folder, output);
    }
}

// configure() is not used here, because the settings have to be split between the two files. For
// the check to succeed, the host, the login and the key must come from one file and the port from
// the other.
TEST(UpdateCheck, TheSharedFileOverridesTheProgramsSettingsKeyByKey)
{
    UpdateFolder folder;
    FtpServer server(folder.serverRoot());
    folder.publishVersionBuilt(kOneSecondNewer);
    folder.publishInstaller(Keys::get().makerPrivate());
    QFile::copy(Keys::get().makerPublic(), folder.inProgram(QStringLiteral("maker-pub.pem")));
    // The login only in the program's own file, with a port that is wrong ...
    UpdateFolder::setLogOn(folder.settingsFile(), {{"FTP", QStringLiteral("127.0.0.1")},
                                                   {"FTPport", QStringLiteral("1")},
                                                   {"FTPuser", kUser},
                                                   {"FTPpassword", kPassword},
                                                   {"UpdateKey", QStringLiteral("maker-pub.pem")}});
    // ... and set right by varnel05.ini.
    UpdateFolder::setLogOn(folder.sharedFile(), {{"FTPport", QString::number(server.port())}});

    // With port 1 from the program's own file the check would give "E", so "A" shows that the
    // shared file's port won and that the keys it lacks were still taken from the other file.
    EXPECT_EQ(runCheck(folder).code, QLatin1String("A"));
    EXPECT_EQ(logLines(folder, QStringLiteral("../ftplog/varnel.log")).value(1), QString::number(server.port()));
}

TEST(UpdateCheck, WithoutAServerConfiguredNothingIsAskedAndTheLogSaysWhy)
{
    UpdateFolder folder;
    FtpServer server(folder.serverRoot());
    folder.configure(server.port());
    // Empties the host after configure() has set it; the server keeps running so that its journal
    // can show that nobody connected.
    UpdateFolder::setLogOn(folder.sharedFile(), {{"FTP", QString()}});
    folder.publishVersionBuilt(kOneSecondNewer);
    folder.publishInstaller(Keys::get().makerPrivate());

    // "N" and not "E": having no server configured is a valid state and not a failure.
    EXPECT_EQ(runCheck(folder).code, QLatin1String("N"));

    EXPECT_TRUE(server.journal().isEmpty());
    const QStringList varnel = logLines(folder, QStringLiteral("../ftplog/varnel.log"));
    // Six of the seven settings lines remain once the empty host is dropped, and the reason makes
    // seven.
    ASSERT_EQ(varnel.size(), 7);  // an empty host is an empty first line, skipped here
    EXPECT_TRUE(varnel.last().contains(QStringLiteral("není nastaven"))) << varnel.last().toStdString();
}

namespace {

// A version file of the usual form, a newer version, filled up with a third
// line to `size` bytes.
QByteArray versionFileOfSize(qint64 size)
{
    // The two real lines take 64 bytes, so `size` must be at least that. For a size of 100, 36
    // fill characters follow.
    QByteArray content = "Pokladna\r\ntilo05\t0.9.0.0\t" + kOneSecondNewer.toUtf8() + " CET\tsetuptilo.exe\r\n";
    // The fill stands on a third line, outside the line the version is read from, so the file
    // stays valid at any size and a refusal can only come from the size or the time.
    content += QByteArray(size - content.size(), '#');
    return content;
}

// A file of `size` bytes that takes no room on the disk.
void publishSparse(const QString &path, qint64 size)
{
    QFile f(path);
    // resize() extends the file without writing data, so even 256 MiB is made quickly. A failure
    // throws, which ends the test instead of letting it run on a wrong file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(size))
        throw std::runtime_error("cannot make " + path.toStdString());
}

bool anyLineContains(const QStringList &lines, const QString &text)
{
    // Looks for a part of a line, whereas QStringList::contains() needs the whole line to be
    // equal.
    return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(text); });
}

}  // namespace

// Separates three outcomes: a valid time is compared ("A" or "N"), an absent third field is
// nothing new ("N"), and a field that is not exactly a date and time is an error ("E") that the
// log quotes.
TEST(UpdateCheck, AVersionThatIsNotATimeGivesEAndTheLogSaysWhy)
{
    const struct {
        const char *name;
        QByteArray secondLine;
        const char *expected;
    } cases[] = {
        {"a newer time", "tilo05\t0.9.0.0\t2024-03-05 08:30:16 CET\tsetuptilo.exe", "A"},
        {"the same time", "tilo05\t0.9.0.0\t2024-03-05 08:30:15", "N"},
        {"no third field", "tilo05\t0.9.0.0", "N"},
        {"no time at all", "tilo05\t0.9.0.0\tGARBAGE-not-a-date", "E"},
        {"month 13", "tilo05\t0.9.0.0\t2026-13-01 00:00:00", "E"},
        {"30 February", "tilo05\t0.9.0.0\t2026-02-30 10:00:00", "E"},
        {"hour 24", "tilo05\t0.9.0.0\t2026-01-01 24:00:00", "E"},
        {"a one-digit hour", "tilo05\t0.9.0.0\t2026-01-01 9:00:00 CET", "E"},
        {"a date alone", "tilo05\t0.9.0.0\t2026-01-01", "E"},
        {"slashes", "tilo05\t0.9.0.0\t2026/01/01 10:00:00", "E"},
        {"T between date and time", "tilo05\t0.9.0.0\t2026-01-01T10:00:00", "E"},
        {"a five-digit year", "tilo05\t0.9.0.0\t20260-01-01 10:00:00", "E"},
    };
    // One folder and one server serve all the cases, unlike in the tests above. The loop therefore
    // removes the files of the previous case and looks at just the new part of the journal.
    UpdateFolder folder;
    FtpServer server(folder.serverRoot());
    folder.configure(server.port());
    // Published once, since the cases differ in the version file alone; the bytes are kept to
    // compare with what is downloaded.
    const QByteArray installer = folder.publishInstaller(Keys::get().makerPrivate());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : {"setuptilo.ver", "setuptilo.exe", "setuptilo.exe.sig"})
            QFile::remove(folder.inProgram(QLatin1String(name)));
        folder.publishVersion("Pokladna\r\n" + c.secondLine + "\r\n");
        // The journal grows over the cases, and an earlier "A" has already left a request for the
        // installer in it.
        const qsizetype journalBefore = server.journal().size();

        EXPECT_EQ(runCheck(folder).code, QLatin1String(c.expected));

        const QStringList vvarnel = logLines(folder, QStringLiteral("../ftplog/vvarnel.log"));
        // The quoted version is the first 19 characters from the third field on, the length of a
        // full date and time. The five-digit year is thus quoted as "20260-01-01 10:00:0", and a
        // line without a third field gives an empty text.
        const QString version = QString::fromLatin1(c.secondLine).section(u'\t', 2).left(19);
        const bool refused = QLatin1String(c.expected) == QLatin1String("E");
        // Compared in both directions: the message must be there for "E" and must not be there for
        // "A" and "N".
        EXPECT_EQ(anyLineContains(vvarnel, QStringLiteral("Verze internet \"%1\" není čas").arg(version)), refused)
            << vvarnel.join(u'\n').toStdString();
        // Nothing refused stays; the installer is not even asked for.
        EXPECT_EQ(QFileInfo::exists(folder.inProgram(QStringLiteral("setuptilo.ver"))), !refused);
        // For "N" and "E" the installer must be absent, which reads as empty bytes.
        EXPECT_EQ(readAll(folder.inProgram(QStringLiteral("setuptilo.exe"))),
                  QLatin1String(c.expected) == QLatin1String("A") ? installer : QByteArray());
        if (refused) {
            EXPECT_FALSE(server.journal().mid(journalBefore).contains(QStringLiteral("127.0.0.1 RETR setuptilo.exe")));
        }
    }
}

// A slow but steady server does not run into the time-out of a single step, because data keeps
// coming. The limit on the whole check has to end it, and the partly loaded file must go.
TEST(UpdateCheck, ATricklingServerIsLeftWhenTheWholeCheckRunsOutOfTime)
{
    const struct {
        const char *name;
        const char *file;  // the file that takes too long
        // The full size of the version file, or the number of bytes added to the installer. At 100
        // bytes a second, 4000 bytes take 40 s and 20000 take 200 s, against a limit of 3 s.
        qint64 size;
    } cases[] = {
        {"the version file trickles", "setuptilo.ver", 4000},
        {"the installer trickles", "setuptilo.exe", 20000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFolder folder;
        // About 100 bytes a second: each file alone would take far longer than the limit.
        FtpServer server(folder.serverRoot(), FtpServer::Tls::None, {.trickleBytesPerSecond = 100});
        folder.configure(server.port());
        // In the installer case the version file has 100 bytes and takes about one second, so the
        // check gets as far as the installer. The 4000 bytes of the other case stay below the 4
        // KiB cap, so time and not size ends it.
        folder.publishVersion(
            versionFileOfSize(QLatin1String(c.file) == QLatin1String("setuptilo.ver") ? c.size : 100));
        folder.publishInstaller(Keys::get().makerPrivate());
        if (QLatin1String(c.file) == QLatin1String("setuptilo.exe")) {
            QByteArray big = readAll(folder.published(QStringLiteral("setuptilo.exe")));
            // The bytes are added after signing, so the signature no longer fits. That does not
            // matter here: the time runs out before the signature could be looked at.
            writeFile(folder.published(QStringLiteral("setuptilo.exe")), big + QByteArray(c.size, '#'));
        }
        update::CheckRequest request = requestFor(folder);
        // Low enough to keep the test short, yet enough for the login and the small version file.
        request.timeLimit = std::chrono::seconds(3);
        QElapsedTimer clock;
        clock.start();

        EXPECT_EQ(update::Aktualizaceprogr(request).code, QLatin1String("E"));

        // Not a measure of speed: the trickle alone would hold the check
        // for 40 s and more, and the time-out of one step is 60 s.
        EXPECT_LT(clock.elapsed(), 30000);
        const QStringList vvarnel = logLines(folder, QStringLiteral("../ftplog/vvarnel.log"));
        EXPECT_TRUE(anyLineContains(vvarnel, QStringLiteral("Stahování souboru %1 přerušeno: kontrola aktualizace "
                                                            "překročila časový limit 3 s; soubor smazán.")
                                                 .arg(QLatin1String(c.file))))
            << vvarnel.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder.inProgram(QLatin1String(c.file))));
        EXPECT_FALSE(QFileInfo::exists(folder.inProgram(QStringLiteral("setuptilo.exe"))));
    }
}

// Covers both ways to notice a file that is too big: from the size the server tells, before the
// transfer, and by counting the bytes when the size is hidden. The cap itself is still allowed;
// one byte more is not.
TEST(UpdateCheck, ADownloadStopsAtItsCapAndLeavesNothingBehind)
{
    // A low cap for the installer, so that a transfer can be broken off after 65536 bytes while
    // the server still has most of the file to send.
    constexpr qint64 kShortCap = 64 * 1024;
    const struct {
        const char *name;
        bool hideSize;
        std::function<void(UpdateFolder &)> publish;
        qint64 installerLimit;
        const char *expected;
        const char *refusedFile;  // null when nothing is refused
        // The number the log message must name; it is 0 and unused when nothing is refused.
        qint64 cap;
        // True where 256 MiB meet a cap of 64 KiB: far more than the connection can buffer, so the
        // server is still sending when the client leaves. A version file of 4097 bytes is sent
        // whole before that, so it stays false.
        bool stoppedMidway;  // the server saw the transfer broken off
    } cases[] = {
        {"a version file one byte over 4 KiB, its size told", false,
         [](UpdateFolder &f) { f.publishVersion(versionFileOfSize(update::kVersionFileLimit + 1)); },
         update::kInstallerLimit, "E", "setuptilo.ver", update::kVersionFileLimit, false},
        {"a version file one byte over 4 KiB, its size hidden", true,
         [](UpdateFolder &f) { f.publishVersion(versionFileOfSize(update::kVersionFileLimit + 1)); },
         update::kInstallerLimit, "E", "setuptilo.ver", update::kVersionFileLimit, false},
        {"a version file of 4 KiB exactly, its size hidden", true,
         [](UpdateFolder &f) { f.publishVersion(versionFileOfSize(update::kVersionFileLimit)); },
         update::kInstallerLimit, "A", nullptr, 0, false},
        {"an installer one byte over 256 MiB, its size told", false,
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             // Replaces the signed installer published before it. The signature no longer fits,
             // but the size is refused before that counts.
             publishSparse(f.published(QStringLiteral("setuptilo.exe")), update::kInstallerLimit + 1);
         },
         update::kInstallerLimit, "E", "setuptilo.exe", update::kInstallerLimit, false},
        {"an installer of 256 MiB behind a cap of 64 KiB, its size hidden", true,
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             publishSparse(f.published(QStringLiteral("setuptilo.exe")), update::kInstallerLimit);
         },
         kShortCap, "E", "setuptilo.exe", kShortCap, true},
        // The data of active mode under TLS comes through the relay, which
        // must let go as the transfer is broken off.
        {"the same in active mode", true,
         [](UpdateFolder &f) {
             f.publishVersionBuilt(kOneSecondNewer);
             publishSparse(f.published(QStringLiteral("setuptilo.exe")), update::kInstallerLimit);
             // Any text but "True" selects active mode, so this turns the default of configure()
             // around.
             UpdateFolder::setLogOn(f.sharedFile(), {{"FTPpassive", QStringLiteral("false")}});
         },
         kShortCap, "E", "setuptilo.exe", kShortCap, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFolder folder;
        FtpServer server(folder.serverRoot(), FtpServer::Tls::Offered, {.hideSize = c.hideSize});
        folder.configure(server.port());
        // Published before the case's own step, which may then replace the installer. The cases
        // about the version file keep this genuine one, which the "A" case needs.
        folder.publishInstaller(Keys::get().makerPrivate());
        c.publish(folder);
        update::CheckRequest request = requestFor(folder);
        // Lowers the cap in the rows that ask for it; the others pass the normal limit unchanged.
        request.installerLimit = c.installerLimit;

        EXPECT_EQ(update::Aktualizaceprogr(request).code, QLatin1String(c.expected));

        const QStringList vvarnel = logLines(folder, QStringLiteral("../ftplog/vvarnel.log"));
        const QStringList journal = server.journal();
        // The file at exactly the cap: no size message may appear, and the checks for deleted
        // files do not apply, as the update succeeded.
        if (!c.refusedFile) {
            EXPECT_FALSE(anyLineContains(vvarnel, QStringLiteral("je větší než"))) << vvarnel.join(u'\n').toStdString();
            continue;
        }
        const QString file = QLatin1String(c.refusedFile);
        EXPECT_TRUE(anyLineContains(vvarnel, QStringLiteral("Soubor %1 je větší než povolených %2 bajtů; stahování "
                                                            "zastaveno, soubor smazán.")
                                                 .arg(file)
                                                 .arg(c.cap)))
            << vvarnel.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder.inProgram(file)));
        EXPECT_FALSE(QFileInfo::exists(folder.inProgram(QStringLiteral("setuptilo.exe"))));
        // The signature is gone or was not fetched at all, so no part of a refused update stays in
        // the program folder.
        EXPECT_FALSE(QFileInfo::exists(folder.inProgram(QStringLiteral("setuptilo.exe.sig"))));
        // A size told is refused before the transfer; a hidden one as soon as it passes the cap.
        EXPECT_EQ(journal.contains(QStringLiteral("127.0.0.1 RETR ") + file), c.hideSize)
            << journal.join(u'\n').toStdString();
        // The server marks a transfer that the client broke off. This tells a real stop at the cap
        // from a download that ran to its end and was deleted afterwards.
        EXPECT_EQ(anyLineContains(journal, QStringLiteral(" INCOMPLETE ")), c.stoppedMidway)
            << journal.join(u'\n').toStdString();
    }
}

// A server that requires encrypted data connections (vsftpd's default for
// logged-in users) in both modes: the data of active mode stays under TLS.
TEST(UpdateCheck, UpdatesFromVsftpdRequiringEncryptedDataInBothModes)
{
    // "True" gives passive mode and "true" active mode, so the loop runs the same update once in
    // each.
    for (const char *passive : {"True", "true"}) {
        SCOPED_TRACE(passive);
        UpdateFolder folder;
        folder.publishVersionBuilt(kOneSecondNewer);
        const QByteArray installer = folder.publishInstaller(Keys::get().makerPrivate());
        Vsftpd server(folder.serverRoot());
        folder.configure(server.port(), QLatin1String(passive));
        // Replaces the user name set by configure(), so the session on this server is an anonymous
        // one.
        UpdateFolder::setLogOn(folder.sharedFile(), {{"FTPuser", QStringLiteral("anonymous")}});

        EXPECT_EQ(runCheck(folder).code, QLatin1String("A"));

        EXPECT_EQ(readAll(folder.inProgram(QStringLiteral("setuptilo.exe"))), installer);
        const QString log = QString::fromUtf8(readAll(server.log()));
        // The server's own log shows what was agreed: data protection was asked for, was not
        // switched back to clear, and no data connection was refused with reply 522 for lacking
        // encryption.
        EXPECT_TRUE(log.contains(QStringLiteral("\"PROT P\""))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("\"PROT C\""))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("\"522 "))) << log.toStdString();
        // Seeing the client announce an address proves that active mode was used; otherwise both
        // rounds could pass in passive mode without notice.
        const bool active = log.contains(QStringLiteral("\"EPRT ")) || log.contains(QStringLiteral("\"PORT "));
        EXPECT_EQ(active, QLatin1String(passive) != QLatin1String("True")) << log.toStdString();
        const QStringList vvarnel = logLines(folder, QStringLiteral("../ftplog/vvarnel.log"));
        // One each for the version file, the installer and the signature.
        EXPECT_EQ(vvarnel.count(QStringLiteral("226 Transfer complete.")), 3) << vvarnel.join(u'\n').toStdString();
    }
}

// A main of its own, because Qt's event-driven parts need the application object to exist before
// the tests start and until they have ended.
int main(int argc, char **argv)
{
    // Created first and kept on the stack of main, so it outlives all the servers and sockets made
    // inside the tests.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
