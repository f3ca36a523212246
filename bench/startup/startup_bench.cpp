// Time from the start of createAndConnect to the end of finishStart (without the
// splash minimum) and the peak memory of the process, for one centre of a
// cash book filled by pokladna-gen. One centre per run, so that the peak
// belongs to it:
//   startup-bench --database NAME --centre 01
// The server comes from POKLADNA_TEST_DB_HOST/PORT/USER/PASSWORD.
#include "shell/dialogs.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

class SilentDialogs : public shell::Dialogs {
public:
    int message(const shell::MessageRequest &r) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return 1;
    }
    std::optional<QString> input(const shell::InputRequest &) override { return std::nullopt; }
};

QString env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? QString::fromLocal8Bit(v) : QString();
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString database, centre = QStringLiteral("01");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--database"))
            database = args[i + 1];
        else if (args[i] == QLatin1String("--centre"))
            centre = args[i + 1];
    }
    if (database.isEmpty()) {
        std::fprintf(stderr, "Usage: startup-bench --database NAME [--centre CC]\n");
        return 2;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("pokladna"));
    const QString program = dir.filePath(QStringLiteral("pokladna/tilo05"));
    QFile(program).open(QIODevice::WriteOnly);
    QFile ini(dir.filePath(QStringLiteral("varnel05.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        QStringLiteral("[LogOn]\r\nIP=%1\r\nSQLport=%2\r\nUser=%3\r\nPassword=%4\r\nDatabase=%5\r\nCisloPC=99\r\n")
            .arg(env("POKLADNA_TEST_DB_HOST"), env("POKLADNA_TEST_DB_PORT"), env("POKLADNA_TEST_DB_USER"),
                 env("POKLADNA_TEST_DB_PASSWORD"), database)
            .toUtf8());
    ini.close();
    QFile settings(dir.filePath(QStringLiteral("pokladna/tilo05.INI")));
    settings.open(QIODevice::WriteOnly);
    settings.write("[TForm1]\r\ncst_Text=" + centre.toUtf8() + "\r\n");
    settings.close();

    SilentDialogs dialogs;
    StartOptions options;
    options.programFile = program;
    options.showSplash = false;
    options.splashMinimumSeconds = 0;
    MainWindow window(options, &dialogs);
    QElapsedTimer timer;
    timer.start();
    bool started = window.createAndConnect();
    const qint64 create = timer.elapsed();
    if (started) {
        window.loadStoredSettings();
        window.show();
        window.finishStart();
    }
    const qint64 ms = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("centre %s: start %s, createAndConnect..finishStart %lld ms (createAndConnect %lld ms), peak memory "
                "%ld MB, receipts "
                "%d, expenditures %d\n",
                qPrintable(centre), started ? "ok" : "FAILED", static_cast<long long>(ms),
                static_cast<long long>(create), usage.ru_maxrss / 1024, window.rows(shell::List::Receipts).rowCount(),
                window.rows(shell::List::Expenditures).rowCount());
    return started ? 0 : 1;
}
