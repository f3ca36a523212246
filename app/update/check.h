// The update check of the start: asks the update server whether a newer
// installer is published, downloads it with its signature and keeps it only
// when the maker's key proves it. Plain work without windows, so that it can
// run off the user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace update {

inline const QString kRemoteFolder = QStringLiteral("kelmar/varnel05");
inline const QString kVersionFile = QStringLiteral("setuptilo.ver");
inline const QString kInstaller = QStringLiteral("setuptilo.exe");
inline const QString kSignature = QStringLiteral("setuptilo.exe.sig");

struct CheckRequest {
    QString programFile;   // its modification time is the program version
    QString programDir;    // downloads and verze.log; the log folders beside it
    QString settingsFile;  // the program's own settings file
    QString sharedFile;    // ../varnel05.ini
    QString ownAddress;    // the workstation's address, see appcommon::ownAddress()
    int timeoutSeconds = 60;
};

struct CheckResult {
    // "N" nothing newer, "A" a newer installer downloaded and verified,
    // "E" the check failed.
    QString code = QStringLiteral("N");
    QByteArray installerDigest;  // SHA-256 of the verified installer, with "A"
};

// Writes varnel.log, vvarnel.log and verze.log as it goes. Never throws.
CheckResult Aktualizaceprogr(const CheckRequest &request);

}  // namespace update
