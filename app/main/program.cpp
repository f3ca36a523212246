/*
 * Turns core dumps off, claims the single instance and runs the main window until its message loop
 * ends. The main window is built before the claim, because a failed claim is reported through its
 * dialogs. Only a first instance gets past the switch; it then connects the signals, attaches the
 * update check and calls start(). The instance object stays on the stack during the loop, so it
 * can still pass on raise requests.
 */
#include "program.h"

#include "corrections/wiring.h"
#include "entry/wiring.h"
#include "printing/wiring.h"
#include "reference/wiring.h"
#include "shell/singleinstance.h"
#include "update/wiring.h"

#include <QApplication>

#include <memory>

#include <sys/prctl.h>
#include <sys/resource.h>

void forbidCoreDumps()
{
    // Both the soft and the hard limit are zero, so the process cannot raise it again without
    // privileges.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

int runTilo05(StartOptions options, shell::Dialogs *dialogs)
{
    forbidCoreDumps();
    QApplication::setApplicationName(QStringLiteral("Varnel05 - pokladna"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);

    // The main window owns every other window; they all go with it.
    auto Form1 = std::make_unique<MainWindow>(options, dialogs);

    // A second start brings the running one to the front and ends silently.
    const QString privateDir = options.instanceDir.isEmpty() ? shell::privateInstanceDir() : options.instanceDir;
    shell::SingleInstance instance(shell::instanceScope(options.programFile, options.arguments), privateDir);
    const shell::InstanceClaim claim = instance.claim();
    switch (claim) {
    case shell::InstanceClaim::First: break;
    case shell::InstanceClaim::Raised: return 0;
    case shell::InstanceClaim::Running:
    case shell::InstanceClaim::Failed:
        Form1->dialogs().error(QStringLiteral("Varnel05"), instance.failure());
        return claim == shell::InstanceClaim::Running ? 0 : 1;
    }
    QObject::connect(&instance, &shell::SingleInstance::raiseRequested, Form1.get(), [form = Form1.get()] {
        if (form->isMinimized())
            form->showNormal();
        form->raise();
        form->activateWindow();
    });

    // Must be connected before start(): a signal sent while nothing is connected to it is lost.
    QObject::connect(&Form1->actions(), &shell::RegisterActions::createWindows, Form1.get(), [form = Form1.get()] {
        entry::attachEntryWindow(*form);
        corrections::attachCorrections(*form);
        printing::attachPrinting(*form);
        reference::attachReference(*form);
    });
    // The update check runs in the start, before the other windows exist.
    update::attachUpdate(*Form1);
    if (!Form1->start())
        return Form1->ended() ? 0 : 1;
    return QApplication::exec();
}
