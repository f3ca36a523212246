#pragma once
// The update server as many sites run it: a real vsftpd (Debian's) for the
// update tests, on 127.0.0.1 as an instance of the test's own.

#include "updatefixture.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace updatetest {

// A real vsftpd (Debian's) on 127.0.0.1 as an instance of the test's own:
// its own configuration, folders and log, run as the user running the test.
// It serves root over TLS only and, as vsftpd does for logged-in users by
// default, requires the data connections encrypted (a client that asks for
// clear data gets 522) and resuming the control connection's TLS session.
// Without root no system account can log in, so the login is vsftpd's
// anonymous one ("anonymous", any password) under the same requirements.
class Vsftpd {
public:
    explicit Vsftpd(const QString &root) : root_(root)
    {
        QDir(dir_.path()).mkpath(QStringLiteral("empty"));
        // vsftpd refuses to serve an anonymous root it could write to.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::ExeOther);
        for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt)
            tryToStart(root, freePort());
        if (port_ == 0)
            throw std::runtime_error("vsftpd did not start (Debian package vsftpd, see scripts/setup): " +
                                     readAll(log()).toStdString());
    }
    ~Vsftpd()
    {
        stop();
        QFile::setPermissions(root_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Vsftpd(const Vsftpd &) = delete;
    Vsftpd &operator=(const Vsftpd &) = delete;

    int port() const { return port_; }
    // Every command and reply, as vsftpd logs them.
    QString log() const { return dir_.filePath(QStringLiteral("vsftpd.log")); }

private:
    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

    void tryToStart(const QString &root, int port)
    {
        const QString config = dir_.filePath(QStringLiteral("vsftpd.conf"));
        const QString lines =
            QStringList{
                QStringLiteral("listen=YES"),
                QStringLiteral("listen_ipv6=NO"),
                QStringLiteral("listen_address=127.0.0.1"),
                QStringLiteral("listen_port=%1").arg(port),
                QStringLiteral("background=NO"),
                QStringLiteral("run_as_launching_user=YES"),
                QStringLiteral("anonymous_enable=YES"),
                QStringLiteral("no_anon_password=NO"),
                QStringLiteral("anon_root=") + root,
                QStringLiteral("local_enable=NO"),
                QStringLiteral("write_enable=NO"),
                QStringLiteral("ssl_enable=YES"),
                QStringLiteral("allow_anon_ssl=YES"),
                QStringLiteral("force_anon_logins_ssl=YES"),
                QStringLiteral("force_anon_data_ssl=YES"),
                QStringLiteral("force_local_logins_ssl=YES"),
                QStringLiteral("force_local_data_ssl=YES"),
                QStringLiteral("require_ssl_reuse=YES"),
                QStringLiteral("rsa_cert_file=") + Keys::get().serverCert(),
                QStringLiteral("rsa_private_key_file=") + Keys::get().serverKey(),
                QStringLiteral("secure_chroot_dir=") + dir_.filePath(QStringLiteral("empty")),
                QStringLiteral("pasv_enable=YES"),
                QStringLiteral("pasv_address=127.0.0.1"),
                QStringLiteral("port_enable=YES"),
                QStringLiteral("connect_from_port_20=NO"),
                QStringLiteral("seccomp_sandbox=NO"),
                QStringLiteral("xferlog_enable=YES"),
                QStringLiteral("xferlog_std_format=NO"),
                QStringLiteral("log_ftp_protocol=YES"),
                QStringLiteral("vsftpd_log_file=") + log(),
            }
                .join(u'\n') +
            u'\n';
        writeFile(config, lines.toUtf8());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/sbin/vsftpd"), {config});
        if (!process_.waitForStarted(10000))
            return;
        // Ready once it takes connections; gone when the port was taken.
        for (int i = 0; i < 100 && process_.state() == QProcess::Running; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (probe.waitForConnected(100)) {
                probe.abort();
                port_ = port;
                return;
            }
            QThread::msleep(50);
        }
        stop();
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    QString root_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace updatetest
