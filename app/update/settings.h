// The update's settings of section "LogOn": the FTP server, its login and
// mode, and the maker's public key that every installer must be signed with.
#pragma once

#include <QString>

namespace update {

struct UpdateSettings {
    QString host;                              // FTP; no server is built in, so an empty host means no check
    QString user = QStringLiteral("kelmar");   // FTPuser
    QString password;                          // FTPpassword; never logged or shown
    QString port = QStringLiteral("21");       // FTPport, as written
    QString passive = QStringLiteral("True");  // FTPpassive
    QString key;                               // UpdateKey: PEM file of the maker's public key

    // Passive exactly for "True": "true" means active, as it always has.
    bool passiveMode() const { return passive == QLatin1String("True"); }
};

// Each key from the program's own settings file first, then from the shared
// varnel05.ini with that value as the default: the shared file wins, and the
// defaults hold only where neither file has the key. A missing or unreadable
// file counts as one without the keys.
UpdateSettings readUpdateSettings(const QString &settingsFile, const QString &sharedFile);

}  // namespace update
