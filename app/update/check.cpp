/*
 * Decides in stages whether a newer installer can be offered, and logs the reply to each step. One
 * FTP session fetches the version file; if that names a later time than the running program has,
 * the installer and its signature follow. The signature and then the build time in the signed
 * header must both pass before the result becomes "A". The steps list gathers the messages in
 * order and is written out once the session is closed.
 */
#include "check.h"

#include "ftpsession.h"
#include "logs.h"
#include "settings.h"
#include "signature.h"
#include "versionfile.h"

#include <QDir>
#include <QFile>

namespace update {

namespace {

// An unopenable or oversized file gives empty bytes with *ok false, which tells it apart from an
// empty file that was read well.
QByteArray readSmallFile(const QString &path, qint64 maxBytes, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly) && f.size() <= maxBytes;
    return *ok ? f.readAll() : QByteArray();
}

}  // namespace

CheckResult Aktualizaceprogr(const CheckRequest &request)
{
    CheckResult result;
    const UpdateLogs logs(request.programDir);
    const UpdateSettings s = readUpdateSettings(request.settingsFile, request.sharedFile);
    // These lines go to the logs, so the password is left out of them.
    const QStringList settingsLines{s.host,
                                    s.port,
                                    s.user,
                                    kRemoteFolder,
                                    kVersionFile,
                                    kInstaller,
                                    s.passiveMode() ? QStringLiteral("true") : QStringLiteral("false")};
    writeLog(logs.varnel, settingsLines);

    // Without a server the check counts as skipped, not failed: the result keeps its default "N".
    if (s.host.trimmed().isEmpty()) {
        const QString why = QStringLiteral("Server aktualizací není nastaven (FTP v sekci LogOn); kontrola vynechána.");
        writeLog(logs.varnel, settingsLines + QStringList{why});
        writeLog(logs.vvarnel, settingsLines + QStringList{why});
        return result;
    }

    FtpOptions options;
    options.host = s.host;
    options.port = s.port;
    options.user = s.user;
    options.password = s.password;
    options.passive = s.passiveMode();
    options.localAddress = request.ownAddress;
    options.timeoutSeconds = request.timeoutSeconds;
    options.timeLimit = request.timeLimit;
    // The time limit starts to run at construction, so the steps from connect to the last download
    // share one budget.
    FtpSession ftp(options);
    QStringList steps = settingsLines;

    const QDir dir(request.programDir);
    const QString installer = dir.filePath(kInstaller);
    const QString signature = dir.filePath(kSignature);
    const bool connected = ftp.connect();
    steps << ftp.message();
    writeLog(logs.varnel, settingsLines + QStringList{ftp.message()});
    // From here failure is the assumption: a path that ends early leaves "E", and a better code
    // has to be earned below.
    result.code = QStringLiteral("E");
    if (connected) {
        // The results of these two steps are logged but not tested; whether the version file
        // arrives decides how the check goes on.
        ftp.changeFolder(kRemoteFolder);
        steps << ftp.message();
        ftp.binaryType();
        steps << ftp.message();
        const QString versionFile = dir.filePath(kVersionFile);
        const bool downloaded = ftp.download(kVersionFile, versionFile, request.versionFileLimit);
        steps << ftp.message();
        const QString program = programVersion(request.programFile);
        bool read = false;
        const QByteArray content =
            downloaded ? readSmallFile(versionFile, request.versionFileLimit, &read) : QByteArray();
        const std::optional<QString> internet = read ? internetVersion(content) : std::nullopt;
        if (internet) {
            writeLog(logs.verze,
                     {QStringLiteral("Verze programu: ") + program, QStringLiteral("Verze internet: ") + *internet});
            // An empty version (no third field) is never newer; anything
            // else must be a time to be compared at all.
            if (!internet->isEmpty() && !isVersionTime(*internet))
                steps << QStringLiteral("Verze internet \"%1\" není čas ve tvaru rrrr-mm-dd hh:mm:ss; aktualizace "
                                        "se neprovede.")
                             .arg(*internet);
            else
                result.code = isNewer(*internet, program) ? QStringLiteral("A") : QStringLiteral("N");
        } else if (read) {
            steps << QStringLiteral("Soubor %1 nemá druhý řádek s verzí.").arg(kVersionFile);
        }
        // A version file that gave no version is not kept.
        if (result.code == QLatin1String("E"))
            QFile::remove(versionFile);
        // So far "A" rests on the version file alone. It goes back to "E" until the installer
        // itself has been proven.
        if (result.code == QLatin1String("A")) {
            result.code = QStringLiteral("E");
            // An empty setting stays empty, because filePath would turn it into the path of the
            // program folder.
            const MakerKey key(s.key.isEmpty() ? QString() : dir.filePath(s.key));
            // The key is tested before the large download, so an unusable key costs no transfer.
            if (!key.valid()) {
                steps << key.error();
            } else if (ftp.download(kInstaller, installer, request.installerLimit)) {
                steps << ftp.message();
                const bool signed_ = ftp.download(kSignature, signature, kMaxSignatureBytes);
                steps << ftp.message();
                if (signed_) {
                    const Verification v = key.verify(installer, signature);
                    steps << v.message;
                    // The version file is not signed: whoever controls the
                    // server folder could serve an old genuine installer as
                    // new. The build time in the signed header decides.
                    const std::optional<QString> built = v.ok ? installerBuildTime(v.head) : std::nullopt;
                    if (v.ok && !built) {
                        steps << QStringLiteral("Soubor %1 neuvádí čas svého sestavení; aktualizace se neprovede.")
                                     .arg(kInstaller);
                    } else if (v.ok && !isNewer(*built, program)) {
                        steps << QStringLiteral("Soubor %1 je sestaven %2, není novější než běžící program (%3); "
                                                "aktualizace se neprovede.")
                                     .arg(kInstaller, *built, program);
                    } else if (v.ok) {
                        result.code = QStringLiteral("A");
                        // The digest goes out with "A", so the caller can tell whether a file is
                        // the one verified here.
                        result.installerDigest = v.digest;
                    }
                }
            } else {
                steps << ftp.message();
            }
            // Nothing unproven stays where it could be started.
            if (result.code != QLatin1String("A")) {
                // Covers a failed or missing signature, an unknown build time and an installer
                // that is not newer. After an unusable key it also removes files left by an
                // earlier check.
                QFile::remove(installer);
                QFile::remove(signature);
            }
        }
    }
    // Closed before the log is written, so that the server's goodbye is its last line.
    ftp.close();
    steps << ftp.message();
    writeLog(logs.vvarnel, steps);
    return result;
}

}  // namespace update
