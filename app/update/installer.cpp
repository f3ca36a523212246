/*
 * Starts the installer in three steps, each reached only when the one before succeeded: compare
 * its digest, make it executable, launch it detached.
 */
#include "installer.h"

#include "check.h"
#include "signature.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace update {

bool startInstaller(const QString &programDir, const QByteArray &verifiedDigest, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString dir = QDir(programDir).absolutePath();
    const QString installer = QDir(dir).filePath(kInstaller);
    // fileDigest() returns an empty array for an unreadable file, so without the first test an
    // empty verifiedDigest would match it.
    if (verifiedDigest.isEmpty() || fileDigest(installer) != verifiedDigest)
        return fail(QStringLiteral("Soubor %1 není ten, jehož podpis byl ověřen.").arg(kInstaller));
    if (!QFile::setPermissions(installer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(QStringLiteral("Soubor %1 nelze učinit spustitelným.").arg(kInstaller));
    QProcess process;
    process.setProgram(installer);
    // One list element is one argument, so spaces in dir need no quoting.
    process.setArguments({QStringLiteral("/DIR=") + dir + u'/'});
    process.setWorkingDirectory(dir);
    if (!process.startDetached())
        return fail(QStringLiteral("Soubor %1 nelze spustit.").arg(kInstaller));
    return true;
}

}  // namespace update
