// The start of the downloaded installer as the program ends.
#pragma once

#include <QByteArray>
#include <QString>

namespace update {

// Starts programDir/setuptilo.exe, made executable for its owner, as a
// process of its own with the single argument "/DIR=" + programDir + "/",
// without a shell and without waiting for it; only when the file is still
// the one whose signature was verified (its SHA-256 is verifiedDigest).
// False, with the reason, when nothing was started.
bool startInstaller(const QString &programDir, const QByteArray &verifiedDigest, QString *reason = nullptr);

}  // namespace update
