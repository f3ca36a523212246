/*
 * Turns the configuration and start options into a ConnectRequest, measures the splash time, and
 * converts between the window and its stored placement. The functions keep no state of their own;
 * the main window calls them while it starts and when it saves its settings.
 */
#include "startup.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

// With a minimum of 5, 10:00:00 to 10:00:04 gives 4000 ms and waits on. From 23:59:58 to 00:00:01
// the difference is -86397000 ms, whose absolute value ends the wait at once.
bool splashWaitOver(const QTime &start, const QTime &now, int minimumSeconds)
{
    return std::abs(start.msecsTo(now)) >= minimumSeconds * 1000;
}

namespace shell {

ConnectRequest connectRequest(const LogOn &logOn, const StartOptions &options)
{
    ConnectRequest request;
    request.options.host = logOn.host.toStdString();
    request.options.user = logOn.user.toStdString();
    request.options.password = logOn.password.toStdString();
    request.options.connectTimeoutSeconds = options.connectTimeoutSeconds;
    request.options.readTimeoutSeconds = options.readTimeoutSeconds;
    // Writing has no option of its own and shares the limit for reading.
    request.options.writeTimeoutSeconds = options.readTimeoutSeconds;
    request.sqlPort = logOn.sqlPort;
    request.openPort = logOn.openPort;
    request.workstation = logOn.cisloPC;
    request.database = databaseFromArguments(options.arguments, logOn.database);
    request.options.database = request.database.toStdString();
    // Must be set before the fallback list is parsed below, which is handed this port.
    request.options.port = portNumber(logOn.sqlPort);
    request.options.tls = tlsWanted(logOn.ssl);
    request.options.tlsCaFile = QFile::encodeName(logOn.sslCa).toStdString();
    request.options.tlsCertFile = QFile::encodeName(logOn.sslCert).toStdString();
    request.options.tlsKeyFile = QFile::encodeName(logOn.sslKey).toStdString();
    try {
        request.options.fallbacks = db::parseServerList(logOn.zalozni.toStdString(), request.options.port);
    } catch (const db::Error &e) {
        // Rethrown as ConfigError, so that the caller handles a bad server list like any other
        // configuration mistake, with the key named in the text.
        throw ConfigError(
            QStringLiteral("Klíč Zalozni v souboru varnel05.ini: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
    request.programFile = options.programFile;
    return request;
}

Placement currentPlacement(const QWidget &window)
{
    Placement p;
    p.normal = window.normalGeometry();
    p.valid = true;
    // The codes are 3 for maximised, 2 for minimised and 1 for normal; loadStoredSettings compares
    // with 3.
    p.showCmd = window.isMaximized() ? 3 : (window.isMinimized() ? 2 : 1);
    p.pixelsPerInch = window.logicalDpiX();
    return p;
}

QRect restoredGeometry(const Placement &placement, const QSize &minimum)
{
    QRect r = placement.normal;
    // Width and height grow separately: a stored 1320 x 600 with a minimum of 840 x 650 becomes
    // 1320 x 650.
    r.setSize(r.size().expandedTo(minimum));
    // A screen that has gone since (a second monitor, another resolution)
    // must not keep the window out of sight.
    QList<QRect> screens;
    // The primary screen goes first in the list and is left out of the loop below, so it is not
    // entered twice.
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    return placeOnScreens(r, screens);
}

}  // namespace shell
