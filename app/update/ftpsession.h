// One FTP session with the update server, step by step, over libcurl. TLS is
// asked for on the control and data connections and used when the server
// offers it; a server without it is spoken to in plain FTP. After each step
// message() holds what the server (or, without an answer, the client) said;
// the password never appears in it.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>

namespace update {

struct FtpOptions {
    QString host;
    QString port;  // as written in the settings; not a port number fails the connection
    QString user;
    QString password;
    bool passive = true;
    // The workstation's own address: the connections go out from it and an
    // active-mode server connects back to it.
    QString localAddress;
    int timeoutSeconds = 60;  // for each operation
    // For the whole session from its creation on; no step starts after it
    // and a running one is broken off when it passes. Zero: no such limit.
    std::chrono::milliseconds timeLimit{0};
};

class TlsDataRelay;

class FtpSession {
public:
    explicit FtpSession(FtpOptions options);
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    // Connects and logs in.
    bool connect();
    // Changes to the folder, relative to the login folder.
    bool changeFolder(const QString &folder);
    // TYPE I: binary transfers.
    bool binaryType();
    // Downloads a file of the current folder to localPath, which is replaced;
    // a failed download leaves no file behind. The new file is readable and
    // writable by its owner alone. A file larger than maxBytes is refused:
    // before any data when the server tells its size, else as soon as more
    // arrives.
    bool download(const QString &remoteName, const QString &localPath, qint64 maxBytes);
    // Says goodbye and closes; also when connect() failed.
    void close();

    QString message() const { return message_; }
    // The session's time limit has passed.
    bool timedOut() const { return timeLimitPassed_; }

private:
    struct Curl;
    // curlCode, when given, gets libcurl's outcome.
    bool perform(const QString &path, const char *answeredCommand, int *curlCode = nullptr);
    void finishStep(bool ok, const char *answeredCommand);
    QString masked(QString text) const;

    // Commands sent before each step's own (CURLOPT_QUOTE), with extra ones appended.
    void setQuote(const QStringList &extra);

    FtpOptions options_;
    std::unique_ptr<Curl> curl_;
    QStringList quote_;
    QString folder_;  // current folder as a URL path, "" or "kelmar/varnel05/"
    QString message_;
    bool connected_ = false;
    QDeadlineTimer deadline_;
    bool timeLimitPassed_ = false;
    QString timeLimitText() const;

    // Active mode on a libcurl that would leave the data in clear: the data
    // connection gets its TLS from a relay (see tlsdatarelay.h).
    static int socketAccepted(void *clientp, int socket, int purpose);
    bool dataProtected_ = false;  // the server took "PROT P"
    std::unique_ptr<TlsDataRelay> relay_;
    QString relayError_;

    // Filled by libcurl's debug callback during a step: the command last
    // sent (its first word only) and the replies that came in.
    void traceReply(const QString &line);
    QString lastCommand_;
    QString pendingReply_;
    QString lastReply_;
    std::map<QString, QString> replyTo_;
};

}  // namespace update
