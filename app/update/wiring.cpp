#include "wiring.h"

#include "appcommon/ownaddress.h"
#include "check.h"
#include "installer.h"
#include "logs.h"
#include "shell/configuration.h"
#include "shell/registercontext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace update {

namespace {

// What the check leaves for the end of the program: the digest of the
// installer it verified.
class UpdateState : public QObject {
public:
    explicit UpdateState(QObject *parent) : QObject(parent) {}
    QByteArray installerDigest;
};

// Runs the check on a thread of its own while this thread keeps handling
// events (the splash paints); user input waits until it is over.
CheckResult runOffThread(const CheckRequest &request)
{
    CheckResult result;
    std::unique_ptr<QThread> worker(QThread::create([&result, &request] { result = Aktualizaceprogr(request); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    return result;
}

void check(shell::RegisterContext &main, UpdateState &state)
{
    // 1
    main.setUpdateResult(QStringLiteral("N"));
    QCoreApplication::processEvents();
    // 2 to 11
    CheckRequest request;
    request.programFile = main.programFile();
    request.programDir = main.programDir();
    request.settingsFile = main.settingsFile();
    request.sharedFile = shell::sharedConfigPath(main.programDir());
    request.ownAddress = appcommon::ownAddress();
    const CheckResult result = runOffThread(request);
    // 12
    state.installerDigest = result.installerDigest;
    main.setUpdateResult(result.code);
    QCoreApplication::processEvents();
    // 13: the main window ends its start on "A".
    if (result.code == QLatin1String("A")) {
        appendLog(UpdateLogs(main.programDir()).pokladna, announcementLine(QDateTime::currentDateTime()));
        main.dialogs().error(QStringLiteral("Varnel05"),
                             QStringLiteral("Nyní bude aktualizován program Pokladna.\nNutný restart programu!"));
    }
}

void install(shell::RegisterContext &main, const UpdateState &state)
{
    if (main.updateResult() != QLatin1String("A"))
        return;
    QString reason;
    if (!startInstaller(main.programDir(), state.installerDigest, &reason))
        appendLog(UpdateLogs(main.programDir()).pokladna,
                  QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(" - ") +
                      reason);
}

}  // namespace

void attachUpdate(shell::RegisterContext &main)
{
    auto *state = new UpdateState(&main.actions());
    QObject::connect(&main.actions(), &shell::RegisterActions::checkForUpdate, state,
                     [&main, state] { check(main, *state); });
    QObject::connect(&main.actions(), &shell::RegisterActions::startInstaller, state,
                     [&main, state] { install(main, *state); });
}

}  // namespace update
