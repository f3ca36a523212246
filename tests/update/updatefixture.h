#pragma once
// What the update tests share: a real FTP server (pyftpdlib) on 127.0.0.1
// serving a folder of the test's own, the maker's keys made with openssl, a
// program folder laid out as deployed (the program, its settings file and
// varnel05.ini one folder above), and an installer that records its
// arguments. Everything lives in temporary folders removed by the objects
// that made them.

#include "common/inifile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <ostream>
#include <stdexcept>

// Texts in test failures as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace updatetest {

inline const QString kUser = QStringLiteral("kelmar");
inline const QString kPassword = QStringLiteral("Tajne-Heslo-7731");

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The openssl tool, without a shell.
inline void openssl(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + args.join(u' ').toStdString() + " failed: " + p.readAll().toStdString());
}

// The maker's RSA key and a stranger's, each as a private key and its
// public half, and a self-signed certificate for the server's TLS.
class Keys {
public:
    static const Keys &get()
    {
        static const Keys keys;
        return keys;
    }
    QString makerPrivate() const { return dir_.filePath(QStringLiteral("maker-key.pem")); }
    QString makerPublic() const { return dir_.filePath(QStringLiteral("maker-pub.pem")); }
    QString otherPrivate() const { return dir_.filePath(QStringLiteral("other-key.pem")); }
    QString otherPublic() const { return dir_.filePath(QStringLiteral("other-pub.pem")); }
    QString serverCert() const { return dir_.filePath(QStringLiteral("server.pem")); }
    QString serverKey() const { return dir_.filePath(QStringLiteral("server.key")); }

    // The signature as the maker publishes it:
    // openssl dgst -sha256 -sign maker-key.pem -out setuptilo.exe.sig setuptilo.exe
    static void sign(const QString &privateKey, const QString &file, const QString &signature)
    {
        openssl({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"), privateKey,
                 QStringLiteral("-out"), signature, file});
    }

private:
    Keys()
    {
        for (const auto &[priv, pub] : {std::pair{makerPrivate(), makerPublic()}, {otherPrivate(), otherPublic()}}) {
            openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                     QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048"), QStringLiteral("-out"), priv});
            openssl({QStringLiteral("pkey"), QStringLiteral("-in"), priv, QStringLiteral("-pubout"),
                     QStringLiteral("-out"), pub});
        }
        openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), serverKey(), QStringLiteral("-out"), serverCert(), QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    }
    QTemporaryDir dir_;
};

// A slow or secretive server (plain FTP only for the trickle).
struct ServerFaults {
    int trickleBytesPerSecond = 0;  // the data of every transfer at about this rate
    bool hideSize = false;          // SIZE refused: the size shows only as the file arrives
};

// pyftpdlib serving root to kelmar with kPassword; TLS offered or not.
class FtpServer {
public:
    enum class Tls { Offered, None };

    explicit FtpServer(const QString &root, Tls tls = Tls::Offered, ServerFaults faults = {})
        : journal_(journalDir_.filePath(QStringLiteral("journal.log")))
    {
        QStringList args{QStringLiteral(UPDATE_TEST_FTPSERVER),
                         QStringLiteral("--root"),
                         root,
                         QStringLiteral("--user"),
                         kUser,
                         QStringLiteral("--password"),
                         kPassword,
                         QStringLiteral("--journal"),
                         journal_};
        if (tls == Tls::Offered)
            args << QStringLiteral("--cert") << Keys::get().serverCert() << QStringLiteral("--key")
                 << Keys::get().serverKey();
        if (faults.trickleBytesPerSecond > 0)
            args << QStringLiteral("--trickle") << QString::number(faults.trickleBytesPerSecond);
        if (faults.hideSize)
            args << QStringLiteral("--hide-size");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(UPDATE_TEST_PYTHON), args);
        if (!process_.waitForStarted(30000))
            throw std::runtime_error("the FTP server did not start");
        QByteArray line;
        while (!line.contains('\n') && process_.waitForReadyRead(30000))
            line += process_.readAllStandardOutput();
        port_ = line.trimmed().toInt();
        if (port_ <= 0)
            throw std::runtime_error("the FTP server gave no port");
    }
    ~FtpServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    int port() const { return port_; }
    // "<peer address> <command> <argument>" per line, the password shown as ***.
    QStringList journal() const { return QString::fromUtf8(readAll(journal_)).split(u'\n', Qt::SkipEmptyParts); }
    QStringList commands() const
    {
        QStringList c;
        for (const QString &line : journal())
            c << line.section(u' ', 1, 1);
        return c;
    }

private:
    QTemporaryDir journalDir_;
    QString journal_;
    QProcess process_;
    int port_ = 0;
};

// base/pokladna/tilo05 (the program, dated by `programTime`), its
// tilo05.INI, base/varnel05.ini, and base/ftp as the server's root with the
// folder kelmar/varnel05.
class UpdateFolder {
public:
    explicit UpdateFolder(const QDateTime &programTime = QDateTime(QDate(2024, 3, 5), QTime(8, 30, 15)))
        : built_(programTime.addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
    {
        QDir(base()).mkpath(QStringLiteral("pokladna"));
        QDir(base()).mkpath(QStringLiteral("ftp/kelmar/varnel05"));
        writeFile(programFile(), "program");
        QFile program(programFile());
        program.open(QIODevice::ReadWrite);
        program.setFileTime(programTime, QFileDevice::FileModificationTime);
    }

    QString base() const { return dir_.path(); }
    QString programDir() const { return dir_.filePath(QStringLiteral("pokladna")); }
    QString programFile() const { return dir_.filePath(QStringLiteral("pokladna/tilo05")); }
    QString settingsFile() const { return dir_.filePath(QStringLiteral("pokladna/tilo05.INI")); }
    QString sharedFile() const { return dir_.filePath(QStringLiteral("varnel05.ini")); }
    QString published(const QString &name) const
    {
        return dir_.filePath(QStringLiteral("ftp/kelmar/varnel05/") + name);
    }
    QString serverRoot() const { return dir_.filePath(QStringLiteral("ftp")); }
    QString inProgram(const QString &name) const { return QDir(programDir()).filePath(name); }
    QString log(const QString &relative) const { return QDir::cleanPath(programDir() + u'/' + relative); }
    QString recordFile() const { return dir_.filePath(QStringLiteral("installer-arguments.txt")); }

    // Section LogOn of a settings file, key by key.
    static void setLogOn(const QString &file, const QList<std::pair<const char *, QString>> &values)
    {
        ini::IniFile ini = ini::IniFile::load(QFile::encodeName(file).toStdString());
        for (const auto &[key, value] : values)
            ini.setValue("LogOn", key, value.toStdString());
        ini.save(QFile::encodeName(file).toStdString());
    }
    // The whole update login in varnel05.ini, with the maker's key beside the program.
    void configure(int port, const QString &passive = QStringLiteral("True")) const
    {
        QFile::copy(Keys::get().makerPublic(), inProgram(QStringLiteral("maker-pub.pem")));
        setLogOn(sharedFile(), {{"FTP", QStringLiteral("127.0.0.1")},
                                {"FTPport", QString::number(port)},
                                {"FTPuser", kUser},
                                {"FTPpassword", kPassword},
                                {"FTPpassive", passive},
                                {"UpdateKey", QStringLiteral("maker-pub.pem")}});
    }

    // setuptilo.ver with the given text.
    void publishVersion(const QByteArray &content) const
    {
        writeFile(published(QStringLiteral("setuptilo.ver")), content);
    }
    // A version file of the usual form built at `built`.
    void publishVersionBuilt(const QString &built)
    {
        built_ = built;
        publishVersion("Pokladna\r\ntilo05\t0.9.0.0\t" + built.toUtf8() + " CET\tsetuptilo.exe\r\n");
    }
    // An installer that writes its arguments, one a line, into recordFile(),
    // signed with the given key. Its header carries `built`, by default the
    // time of the last version file published (one second after the
    // program's time before any).
    QByteArray publishInstaller(const QString &signingKey, const QString &built = {}) const
    {
        const QByteArray record = QFile::encodeName(recordFile());
        const QByteArray script =
            "#!/bin/sh\n# setuptilo test\n# build-time: " + (built.isNull() ? built_ : built).toUtf8() +
            "\nprintf '%s\\n' \"$@\" > '" + record + ".part' && mv '" + record + ".part' '" + record + "'\n";
        writeFile(published(QStringLiteral("setuptilo.exe")), script);
        Keys::sign(signingKey, published(QStringLiteral("setuptilo.exe")),
                   published(QStringLiteral("setuptilo.exe.sig")));
        return script;
    }

    // Every file under the base folder, the server's journal aside.
    QStringList allFiles() const
    {
        QStringList files;
        const std::function<void(const QString &)> walk = [&](const QString &dir) {
            for (const QFileInfo &i :
                 QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (i.isDir())
                    walk(i.filePath());
                else
                    files << i.filePath();
            }
        };
        walk(base());
        return files;
    }

private:
    QTemporaryDir dir_;
    QString built_;
};

inline QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// Waits, as a person would, for a file that a detached process writes.
inline QByteArray waitForFile(const QString &path)
{
    for (int i = 0; i < 600 && !QFileInfo::exists(path); ++i)
        QThread::msleep(50);
    return readAll(path);
}

}  // namespace updatetest
