// The update check of the start: asks the update server whether a newer
// installer is published, downloads it with its signature and keeps it only
// when the maker's key proves it. Plain work without windows, so that it can
// run off the user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace update {

inline const QString kRemoteFolder = QStringLiteral("kelmar/varnel05");
inline const QString kVersionFile = QStringLiteral("setuptilo.ver");
inline const QString kInstaller = QStringLiteral("setuptilo.exe");
inline const QString kSignature = QStringLiteral("setuptilo.exe.sig");

// The user waits behind the splash: the whole check, however slowly the
// server answers or sends, ends within about a minute.
inline constexpr std::chrono::milliseconds kCheckTimeLimit = std::chrono::seconds(60);
// Downloads stop as soon as they pass these sizes. The version file is a few
// lines; the installer of the cash register is tens of MiB.
inline constexpr qint64 kVersionFileLimit = 4 * 1024;
inline constexpr qint64 kInstallerLimit = 256LL * 1024 * 1024;

struct CheckRequest {
    QString programFile;      // its modification time is the program version
    QString programDir;       // downloads and verze.log; the log folders beside it
    QString settingsFile;     // the program's own settings file
    QString sharedFile;       // ../varnel05.ini
    QString ownAddress;       // the workstation's address, see appcommon::ownAddress()
    int timeoutSeconds = 60;  // for each operation
    std::chrono::milliseconds timeLimit = kCheckTimeLimit;
    qint64 versionFileLimit = kVersionFileLimit;
    qint64 installerLimit = kInstallerLimit;
};

struct CheckResult {
    // "N" nothing newer, "A" a newer installer downloaded and verified,
    // "E" the check failed.
    QString code = QStringLiteral("N");
    QByteArray installerDigest;  // SHA-256 of the verified installer, with "A"
};

// Writes varnel.log, vvarnel.log and verze.log as it goes; every refusal
// (too slow, too large, not signed, not a version) says why in vvarnel.log and
// leaves no refused file behind. Never throws.
CheckResult Aktualizaceprogr(const CheckRequest &request);

}  // namespace update
