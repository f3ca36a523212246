// How a run of the main window starts: the options a test may shorten, the
// splash minimum, the connection request made of the configuration, and the
// stored window placement brought onto the screens there are now.
#pragma once

#include "configuration.h"
#include "settings.h"
#include "sqlconnect.h"

#include <QSize>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <functional>

// How this run starts; tests shorten the splash and fix the clock.
struct StartOptions {
    QString programFile;  // the executable: settings file, shared file and manual are found beside it
    QStringList arguments;
    std::function<QTime()> timeOfDay = [] { return QTime::currentTime(); };
    int splashMinimumSeconds = 5;
    bool showSplash = true;
    unsigned connectTimeoutSeconds = 10;
    // The longest wait for one answer of the server (a list, a statement of
    // the commit): half a minute, as long as a cashier waits for a list
    // before being told that the server does not answer; the window stays
    // painted meanwhile. A commit cut off by it is looked up afterwards, so
    // its outcome is never left unknown.
    unsigned readTimeoutSeconds = 30;
    QString instanceDir;  // the single-instance rule's private folder; the user's own when empty
};

// True once at least minimumSeconds lie between the two times of day; the
// difference is taken without regard to sign, so a start before midnight
// and a show after it do not wait.
bool splashWaitOver(const QTime &start, const QTime &now, int minimumSeconds);

namespace shell {

// The login of "LogOn", the database named on the command line (the last
// "/D:" wins) and its port. A port that is not a number throws ConfigError.
ConnectRequest connectRequest(const LogOn &logOn, const StartOptions &options);

// Where the window stands now, as the settings file keeps it.
Placement currentPlacement(const QWidget &window);
// The stored normal rectangle, at least `minimum` large, on a screen the
// window can be reached on.
QRect restoredGeometry(const Placement &placement, const QSize &minimum);

}  // namespace shell
