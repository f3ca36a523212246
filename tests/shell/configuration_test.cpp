/*
 * Checks how the shell turns the text of its two ini files and the command line into connection
 * values. A path goes through readLogOn, and the raw texts it returns are then checked by
 * portNumber and workingTableName, so a wrong port or workstation shows up there as a ConfigError.
 * The files are written into a temporary folder of each test, so the tests share nothing.
 */
#include "shell/configuration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// WriteOnly truncates, so a second call replaces the old content. The file is closed when f goes
// out of scope, before the caller reads it. A failed ASSERT leaves only this helper; the calling
// test runs on.
void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(SharedConfig, LivesOneFolderAboveTheProgram)
{
    EXPECT_EQ(shell::sharedConfigPath("/opt/varnel/pokladna").toStdString(), "/opt/varnel/varnel05.ini");
    EXPECT_EQ(shell::settingsFilePath("/opt/varnel/pokladna/tilo05").toStdString(), "/opt/varnel/pokladna/tilo05.INI");
    EXPECT_EQ(shell::settingsFilePath("/opt/varnel/pokladna/tilo05.exe").toStdString(),
              "/opt/varnel/pokladna/tilo05.INI");
}

TEST(SharedConfig, WithoutLogOnTheDefaultsHold)
{
    QTemporaryDir dir;
    // The null array stands for no file at all and has to come first, because the second pass
    // leaves a file in the same folder. Its IP sits in a foreign section and must not become the
    // host.
    for (const QByteArray &content : {QByteArray(), QByteArray("[Other]\r\nIP=10.1.1.1\r\n")}) {
        const QString path = dir.filePath("varnel05.ini");
        if (!content.isNull())
            write(path, content);
        const shell::LogOn l = shell::readLogOn(path);
        EXPECT_EQ(l.host.toStdString(), "localhost");
        EXPECT_EQ(shell::portNumber(l.sqlPort), 3306u);
        EXPECT_EQ(l.database.toStdString(), "varnel");
        EXPECT_EQ(l.user.toStdString(), "root");
        EXPECT_EQ(l.password, shell::defaultDatabasePassword());
        EXPECT_TRUE(l.openPort.isEmpty());
        EXPECT_EQ(shell::workingTableName(l.cisloPC).toStdString(), "_pokl00");
    }
}

TEST(SharedConfig, EveryLogOnKeyReplacesItsDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("varnel05.ini");
    write(path, "[logon]\r\nip=db.firma.cz\r\nPASSWORD=tajne\r\nUser=pokladni\r\nSQLport=3307\r\n"
                "OPENport=3310\r\nDatabase=firma\r\nCisloPC=7\r\n");
    const shell::LogOn l = shell::readLogOn(path);
    EXPECT_EQ(l.host.toStdString(), "db.firma.cz");
    EXPECT_EQ(l.password.toStdString(), "tajne");
    EXPECT_EQ(l.user.toStdString(), "pokladni");
    EXPECT_EQ(shell::portNumber(l.sqlPort), 3307u);
    EXPECT_EQ(l.openPort.toStdString(), "3310");
    EXPECT_EQ(l.database.toStdString(), "firma");
    EXPECT_EQ(shell::workingTableName(l.cisloPC).toStdString(), "_pokl7");
}

TEST(SharedConfig, DatabaseFromTheCommandLine)
{
    // The last /d: wins in either case of the letter, /DB: is a different switch, an overlong name
    // is cut, and a bare /D: gives an empty name, not the default.
    const struct {
        QStringList args;
        const char *database;
    } cases[] = {
        {{"tilo05"}, "varnel"},
        {{"tilo05", "/d:firma2"}, "firma2"},
        {{"tilo05", "/D:Prvni", "x", "/d:Druha"}, "Druha"},
        {{"tilo05", "/DB:x"}, "varnel"},
        {{"tilo05", "/D:" + QString(60, 'a')}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {{"tilo05", "/D:"}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::databaseFromArguments(c.args, "varnel").toStdString(), c.database)
            << c.args.join(' ').toStdString();
}

TEST(SharedConfig, BadPortAndWorkstationAreRefusedClearly)
{
    for (const char *bad : {"abc", "", "33o6", "0", "70000", "-1"}) {
        try {
            shell::portNumber(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const shell::ConfigError &e) {
            EXPECT_NE(std::string(e.what()).find("SQLport"), std::string::npos);
        }
    }
    // The workstation becomes part of a table name, which SQL cannot take as a bound parameter, so
    // the characters themselves have to be restricted.
    for (const char *bad : {"0 1", "01;drop table pokladna", "č1", "`x", "01-2"}) {
        try {
            shell::workingTableName(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const shell::ConfigError &e) {
            EXPECT_NE(std::string(e.what()).find("Číslo PC"), std::string::npos);
        }
    }
    EXPECT_THROW(shell::workingTableName(QString(56, '1')), shell::ConfigError);  // 61 characters
}

TEST(SettingsFile, CentreComesFromItsOwnKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tilo05.INI");
    // Read before the file exists, so this is the default.
    EXPECT_EQ(shell::storedCentre(path).toStdString(), "00");
    write(path, "[TForm1]\r\ncst_Text=03\r\n");
    EXPECT_EQ(shell::storedCentre(path).toStdString(), "03");
}

}  // namespace
