// The rules of the update that need no server: the versions and their
// comparison, the settings read from two files, the own address, and the
// installer start that refuses anything but the verified file.
#include "updatefixture.h"

#include "appcommon/ownaddress.h"
#include "update/installer.h"
#include "update/settings.h"
#include "update/versionfile.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace updatetest;

// Calls the update's helper functions directly and compares their results with expected values,
// with no FtpServer in between. Tests with several inputs walk a table, and SCOPED_TRACE names the
// row in a failure. Tests that need files build their own UpdateFolder, so nothing carries over
// from one test to the next. A plain main creates the Qt application object first and then runs
// them.
TEST(VersionFile, TheInternetVersionIsTheStartOfTheThirdTabFieldOfTheSecondLine)
{
    // The rows also fix the accepted line ends (CRLF, LF and a lone CR) and that an empty field
    // between two tabs still counts as a field. In the first row " CET" is cut off, leaving 19
    // characters.
    const struct {
        const char *content;
        // nullopt means there is no second line at all; an empty string means the line is there
        // but holds no version.
        std::optional<QString> expected;
    } cases[] = {
        {"Pokladna\r\ntilo05\t0.9.0.0\t2017-02-22 17:59:57 CET\tx\r\n", QStringLiteral("2017-02-22 17:59:57")},
        {"Pokladna\ntilo05\t0.9.0.0\t2017-02-22 17:59:57", QStringLiteral("2017-02-22 17:59:57")},
        {"Pokladna\rtilo05\t\t2017-02-22 17:59:57\rlast", QStringLiteral("2017-02-22 17:59:57")},
        {"a\nb\tc\t2017-02-22\n", QStringLiteral("2017-02-22")},
        {"a\nb\tc\n", QString()},      // fewer than three fields: empty, never newer
        {"a\n\n", QString()},          // an empty second line
        {"a\nb\tc\t\n", QString()},    // an empty third field
        {"one line\n", std::nullopt},  // fewer than two lines
        {"one line", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        const std::optional<QString> v = update::internetVersion(QByteArray(c.content));
        // ASSERT leaves the test on a mismatch, so whenever v is set below, c.expected is set too
        // and may be dereferenced.
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.expected);
        }
    }
}

TEST(VersionFile, OnlyAStrictlyGreaterKeyIsNewer)
{
    // In the last row both texts agree up to "2017-02-22 "; then '9' is compared with '1' and
    // wins, although 9:00 is earlier than 17:59.
    const struct {
        const char *internet;
        const char *program;
        bool newer;
    } cases[] = {
        {"2017-02-22 17:59:58", "2017-02-22 17:59:57", true},
        {"2017-02-22 17:59:57", "2017-02-22 17:59:57", false},
        {"2017-02-22 17:59:56", "2017-02-22 17:59:57", false},
        {"2018-01-01 00:00:00", "2017-12-31 23:59:59", true},
        {"", "2017-02-22 17:59:57", false},
        // Characters compared one by one, not as dates: what the published file says counts.
        {"2017-02-22 9:00:00", "2017-02-22 17:59:57", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.internet) + " against " + c.program);
        EXPECT_EQ(update::isNewer(QString::fromLatin1(c.internet), QString::fromLatin1(c.program)), c.newer);
    }
    EXPECT_EQ(update::versionKey(QStringLiteral("2017-02-22 17:59:57")), QStringLiteral("20170222175957"));
}

TEST(VersionFile, TheProgramVersionIsTheProgramFilesTime)
{
    // Single-digit day, hour, minute and second show the zero padding, which a comparison by
    // characters depends on.
    const UpdateFolder folder(QDateTime(QDate(2019, 11, 4), QTime(7, 5, 9)));
    EXPECT_EQ(update::programVersion(folder.programFile()), QStringLiteral("2019-11-04 07:05:09"));
}

TEST(UpdateSettings, TheSharedFileWinsKeyByKeyOverTheProgramsFileOverTheDefaults)
{
    const struct {
        const char *name;
        QList<std::pair<const char *, QString>> own, shared;
        update::UpdateSettings expected;
        // What passiveMode() makes of the text in expected.passive: "True" gives true, but the
        // lower-case "true" of the third row gives false.
        bool passive;
    } cases[] = {
        {"neither file", {}, {}, {QString(), "kelmar", QString(), "21", "True", QString()}, true},
        {"only the program's file",
         {{"FTP", "ftp.example.cz"},
          {"FTPuser", "u1"},
          {"FTPpassword", "p1"},
          {"FTPport", "2121"},
          {"FTPpassive", "False"},
          {"UpdateKey", "k1.pem"}},
         {},
         {"ftp.example.cz", "u1", "p1", "2121", "False", "k1.pem"},
         false},
        {"both, the shared file overriding two keys",
         {{"FTP", "ftp.example.cz"}, {"FTPuser", "u1"}, {"FTPport", "2121"}},
         {{"FTPport", "21"}, {"FTPpassive", "true"}},
         {"ftp.example.cz", "u1", QString(), "21", "true", QString()},
         false},
        {"only the shared file",
         {},
         {{"FTP", "10.0.0.5"}, {"UpdateKey", "/etc/pokladna/maker.pem"}},
         {"10.0.0.5", "kelmar", QString(), "21", "True", "/etc/pokladna/maker.pem"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so keys written for one row cannot reach the next.
        const UpdateFolder folder;
        if (!c.own.isEmpty())
            UpdateFolder::setLogOn(folder.settingsFile(), c.own);
        if (!c.shared.isEmpty())
            UpdateFolder::setLogOn(folder.sharedFile(), c.shared);
        const update::UpdateSettings s = update::readUpdateSettings(folder.settingsFile(), folder.sharedFile());
        EXPECT_EQ(s.host, c.expected.host);
        EXPECT_EQ(s.user, c.expected.user);
        EXPECT_EQ(s.password, c.expected.password);
        EXPECT_EQ(s.port, c.expected.port);
        EXPECT_EQ(s.passive, c.expected.passive);
        EXPECT_EQ(s.key, c.expected.key);
        EXPECT_EQ(s.passiveMode(), c.passive);
    }
}

TEST(OwnAddress, TheFirstAddressOfTheNameOrTheFallback)
{
    EXPECT_EQ(appcommon::addressOf(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    // The top-level domain "invalid" is reserved and never resolves.
    EXPECT_EQ(appcommon::addressOf(QStringLiteral("no-such-host.invalid")), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(appcommon::addressOf(QString()), QStringLiteral("255.255.255.255"));

    // The host's own name as the system's resolver answers it.
    QProcess getent;
    getent.start(QStringLiteral("getent"), {QStringLiteral("ahostsv4"), appcommon::ownHostName()});
    ASSERT_TRUE(getent.waitForFinished(30000));
    // getent prints one line per result with the address first, so the text before the first space
    // of the first line is the address.
    const QString first = QString::fromLatin1(getent.readAllStandardOutput()).section(u'\n', 0, 0).section(u' ', 0, 0);
    // No output means the host's name does not resolve; the fallback is then the right answer, so
    // the test also holds on such a machine.
    EXPECT_EQ(appcommon::ownAddress(), first.isEmpty() ? QStringLiteral("255.255.255.255") : first);
}

TEST(InstallerStart, OnlyTheVerifiedFileIsStarted)
{
    const UpdateFolder folder;
    const QByteArray script = "#!/bin/sh\nexit 0\n";
    const QString installer = folder.inProgram(QStringLiteral("setuptilo.exe"));
    // The file exists for both refusals, so a missing file cannot be their cause.
    writeFile(installer, script);
    const struct {
        const char *name;
        QByteArray digest;
    } refused[] = {
        {"no verified digest", QByteArray()},
        {"a file other than the verified one", sha256("#!/bin/sh\nexit 1\n")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // Fresh for each case: a text found in it afterwards comes from this call.
        QString reason;
        EXPECT_FALSE(update::startInstaller(folder.programDir(), c.digest, &reason));
        EXPECT_FALSE(reason.isEmpty());
        // A refusal must also leave the file without execute permission.
        EXPECT_FALSE(QFileInfo(installer).isExecutable());
    }
    // Now the digest is the right one but the file is gone, which must be refused as well.
    QFile::remove(installer);
    QString reason;
    EXPECT_FALSE(update::startInstaller(folder.programDir(), sha256(script), &reason));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
