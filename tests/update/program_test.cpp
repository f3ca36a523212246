// The update in the program's own start path, as main runs it: a newer
// verified installer ends the start with the announcement and is started
// as the main window goes; a failed check lets the start go on, and the
// user-interface thread keeps handling events while the check waits.
#include "updatefixture.h"

#include "main/program.h"
#include "support/scripteddialogs.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace updatetest;
using testsupport::ScriptedDialogs;

namespace {

StartOptions optionsFor(const UpdateFolder &folder, const QTemporaryDir &instanceDir)
{
    StartOptions o;
    o.programFile = folder.programFile();
    o.splashMinimumSeconds = 0;
    o.connectTimeoutSeconds = 3;
    o.instanceDir = instanceDir.path();
    return o;
}

// A port with no server behind it.
int closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

}  // namespace

class UpdateProgramTest : public QObject {
    Q_OBJECT

private slots:
    void aNewerVerifiedInstallerEndsTheStartAndRunsAsTheWindowGoes()
    {
        UpdateFolder folder;
        FtpServer server(folder.serverRoot());
        folder.configure(server.port());
        folder.publishVersionBuilt(QStringLiteral("2024-03-05 08:30:16"));
        folder.publishInstaller(Keys::get().makerPrivate());
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;

        QCOMPARE(runTilo05(optionsFor(folder, instanceDir), &dialogs), 0);

        QCOMPARE(dialogs.messages.size(), size_t(1));
        const shell::MessageRequest &m = dialogs.messages.front();
        QCOMPARE(m.caption, QStringLiteral("Varnel05"));
        QCOMPARE(m.icon, shell::DialogIcon::Stop);
        QCOMPARE(m.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(m.text, QStringLiteral("Nyní bude aktualizován program Pokladna.\nNutný restart programu!"));
        const QString announced = QString::fromUtf8(readAll(folder.log(QStringLiteral("../updlog/pokladna.log"))));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d - NOVÁ VERZE programu\\n$"))
                     .match(announced)
                     .hasMatch(),
                 qPrintable(announced));
        // The installer, started on its own with the program folder.
        QCOMPARE(QString::fromUtf8(waitForFile(folder.recordFile())),
                 QStringLiteral("/DIR=") + folder.programDir() + QStringLiteral("/\n"));
    }

    void aFailedCheckLetsTheStartGoOn_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("message");  // the eighth line of varnel.log, its start
        QTest::newRow("login refused") << "wrong password"
                                       << "530 ";
        QTest::newRow("server unreachable") << "none"
                                            << "Failed to connect";
        // A server on this thread: it can answer only while the thread
        // handles events during the check.
        QTest::newRow("server busy") << "this thread"
                                     << "421 Too many users, try later.";
    }
    void aFailedCheckLetsTheStartGoOn()
    {
        QFETCH(QString, server);
        QFETCH(QString, message);
        UpdateFolder folder;
        FtpServer ftp(folder.serverRoot());
        folder.publishVersionBuilt(QStringLiteral("2024-03-05 08:30:16"));
        folder.publishInstaller(Keys::get().makerPrivate());
        QTcpServer busy;
        QVERIFY(busy.listen(QHostAddress::LocalHost));
        connect(&busy, &QTcpServer::newConnection, &busy, [&busy] {
            QTcpSocket *s = busy.nextPendingConnection();
            s->write("421 Too many users, try later.\r\n");
            s->disconnectFromHost();
        });
        if (server == QLatin1String("wrong password")) {
            folder.configure(ftp.port());
            UpdateFolder::setLogOn(folder.sharedFile(), {{"FTPpassword", QStringLiteral("nesprávné")}});
        } else {
            folder.configure(server == QLatin1String("none") ? closedPort() : busy.serverPort());
        }
        UpdateFolder::setLogOn(folder.sharedFile(), {{"SQLport", QString::number(closedPort())}});
        QTemporaryDir instanceDir;
        ScriptedDialogs dialogs;

        // The start went on to the connection, which has no server.
        QCOMPARE(runTilo05(optionsFor(folder, instanceDir), &dialogs), 1);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Chyba přístupu k SQL! Aplikace ukončena.")});

        const QString varnel = QString::fromUtf8(readAll(folder.log(QStringLiteral("../ftplog/varnel.log"))));
        const QString line = varnel.split(u'\n', Qt::SkipEmptyParts).value(7);
        QVERIFY2(line.startsWith(message), qPrintable(line));
        QVERIFY(!QFileInfo::exists(folder.log(QStringLiteral("../updlog/pokladna.log"))));
        QVERIFY(!QFileInfo::exists(folder.inProgram(QStringLiteral("setuptilo.exe"))));
    }
};

QTEST_MAIN(UpdateProgramTest)
#include "program_test.moc"
