/*
 * Runs an FTP session as a series of libcurl transfers on one handle. connect() sets the lasting
 * options and logs in; the other steps change the quote list, the path or the body option and go
 * through perform(), which applies the remaining time and runs the transfer. Meanwhile the trace
 * callback files the server's replies under the command they answer, and finishStep() picks one of
 * them as message_. So message_ describes the latest step and has to be read before the next one.
 */
#include "ftpsession.h"

#include "appcommon/ownaddress.h"
#include "tlsdatarelay.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

namespace update {

namespace {

// Connections from a loopback address reach only this machine (Debian names
// the host 127.0.1.1), and the fallback address is no address at all: then
// the system chooses.
bool usableLocalAddress(const QString &address)
{
    return !address.isEmpty() && address != QLatin1String(appcommon::kNoAddress) &&
           !address.startsWith(QLatin1String("127."));
}

// Blanks around the number are tolerated, as connect() trims the port again before using it. "0",
// "65536" and "21a" are refused.
bool validPort(const QString &port)
{
    bool ok = false;
    const uint n = port.trimmed().toUInt(&ok, 10);
    return ok && n > 0 && n <= 65535;
}

// A reply ends with a line of three digits and a blank, or three digits alone. "230-Welcome" is
// not final, so more lines follow; "230 Logged in" is.
const QRegularExpression &finalReplyLine()
{
    static const QRegularExpression re(QStringLiteral("^\\d{3}( |$)"));
    return re;
}

}  // namespace

// What libcurl holds by pointer during a transfer: the error buffer, the quote list and the state
// of the write callback. It has to stay at one address as long as the handle lives.
struct FtpSession::Curl {
    CURL *handle = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    int file = -1;  // the download being written
    qint64 written = 0;
    // A negative value switches off the count in write().
    qint64 maxBytes = -1;  // for the download being written
    bool tooLarge = false;
    curl_slist *quote = nullptr;

    ~Curl()
    {
        // The handle goes first, since it still refers to the quote list freed below. After
        // FtpSession::close() it is already null.
        if (handle)
            curl_easy_cleanup(handle);
        if (file >= 0)
            ::close(file);
        curl_slist_free_all(quote);
    }

    // libcurl calls this for each piece of its debug output. Sent headers set lastCommand_ and
    // received ones go to traceReply(), so a reply is filed under the command sent just before it.
    // Other kinds of output are dropped, and 0 is the return value libcurl expects.
    static int trace(CURL *, curl_infotype type, char *data, size_t size, void *clientp)
    {
        auto *self = static_cast<FtpSession *>(clientp);
        if (type == CURLINFO_HEADER_OUT) {
            // Only the command word: the rest of "PASS …" is the password.
            const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
            const qsizetype blank = line.indexOf(' ');
            self->lastCommand_ = QString::fromLatin1(blank < 0 ? line : line.left(blank)).toUpper();
        } else if (type == CURLINFO_HEADER_IN) {
            const QString text = QString::fromUtf8(data, qsizetype(size));
            for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
                const QString trimmed = line.trimmed();
                if (!trimmed.isEmpty())
                    self->traceReply(trimmed);
            }
        }
        return 0;
    }

    static size_t write(char *data, size_t size, size_t count, void *clientp)
    {
        auto *self = static_cast<Curl *>(clientp);
        const size_t bytes = size * count;
        // The limit is tested before writing, so the file does not grow past maxBytes. With 4096
        // allowed and 4000 written, 96 more bytes pass and 97 stop the transfer. Subtracting keeps
        // the comparison free of overflow.
        if (self->maxBytes >= 0 && qint64(bytes) > self->maxBytes - self->written) {
            self->tooLarge = true;
            return 0;  // stops the transfer with a write error
        }
        self->written += qint64(bytes);
        size_t done = 0;
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
        while (done < bytes) {
            const ssize_t n = ::write(self->file, data + done, bytes - done);
            if (n < 0)
                return 0;  // stops the transfer with a write error
            done += size_t(n);
        }
        return bytes;
    }
};

// deadline_ is computed from options_, not from the parameter already moved away, so options_ must
// be declared before it in the class. A time limit of zero or less means no deadline.
FtpSession::FtpSession(FtpOptions options)
    : options_(std::move(options)), curl_(std::make_unique<Curl>()),
      deadline_(options_.timeLimit.count() > 0 ? QDeadlineTimer(options_.timeLimit) : QDeadlineTimer::Forever)
{
    // The function-local static runs the global set-up once per process, even when sessions start
    // in several threads.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

// close() returns at once when the handle is gone, so an earlier explicit close does no harm. It
// runs while the members are still alive, because the trace callback may fill them during the
// goodbye.
FtpSession::~FtpSession()
{
    close();
}

// Collects lines until the final one, then stores the whole reply: "230-Welcome" and "230 OK"
// after PASS become one two-line entry under PASS. The greeting comes before any command and is
// filed under an empty name.
void FtpSession::traceReply(const QString &line)
{
    pendingReply_ += pendingReply_.isEmpty() ? line : QLatin1Char('\n') + line;
    if (finalReplyLine().match(line).hasMatch()) {
        // A 2xx reply to PROT means that data connections are encrypted. perform() does not reset
        // this flag, as later steps on the same connection need not send PROT again.
        if (lastCommand_ == QLatin1String("PROT"))
            dataProtected_ = line.startsWith(u'2');
        lastReply_ = pendingReply_;
        replyTo_[lastCommand_] = pendingReply_;
        pendingReply_.clear();
    }
}

QString FtpSession::masked(QString text) const
{
    // An empty search text would match between the characters and scatter stars through the
    // message.
    if (!options_.password.isEmpty())
        text.replace(options_.password, QStringLiteral("*****"));
    return text;
}

bool FtpSession::connect()
{
    CURL *h = curl_easy_init();
    if (!h) {
        message_ = QStringLiteral("Klienta FTP nelze připravit.");
        return false;
    }
    // Stored before the port is tested, so that close() frees the handle on the early return too.
    curl_->handle = h;
    if (!validPort(options_.port)) {
        message_ = masked(QStringLiteral("Port FTP \"%1\" není číslo portu.").arg(options_.port));
        return false;
    }
    const QByteArray user = options_.user.toUtf8();
    const QByteArray password = options_.password.toUtf8();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    // Timeouts must work without signals, which would be unsuitable in a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_->error);
    // Without VERBOSE the trace callback is not called; with it nothing goes
    // to standard error, only to the callback.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Curl::trace);
    // The handle keeps this pointer, so the session must not move while the handle exists.
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_PORT, long(options_.port.trimmed().toUInt()));
    // TLS when the server offers it, plain FTP when it does not. Its
    // certificate is not checked: a server that does not offer TLS is used
    // anyway, so a check would stop no attacker who can strip the offer, and
    // it would stop servers with their own certificates. TLS here keeps the
    // password from passive listeners; the installer's origin is proven by
    // its signature alone.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    const long timeout = options_.timeoutSeconds;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000);
    // Less than one byte per second for the whole timeout counts as a stalled transfer and ends
    // it.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    const bool bind = usableLocalAddress(options_.localAddress);
    // The prefix "host!" makes libcurl take the value as an address or host name, not as the name
    // of a network interface.
    const QByteArray interface = "host!" + options_.localAddress.toLatin1();
    // In active mode this is the address the server is told to connect to; "-" leaves the choice
    // to libcurl.
    const QByteArray port = bind ? options_.localAddress.toLatin1() : QByteArray("-");
    if (bind)
        curl_easy_setopt(h, CURLOPT_INTERFACE, interface.constData());
    if (options_.passive) {
        // A null FTPPORT selects passive mode, in which the client opens the data connection as
        // well.
        curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
        curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_FTPPORT, port.constData());
        if (libcurlLeavesActiveDataInClear()) {
            // The callback sees the data socket after the server has connected, in time to put the
            // TLS relay on it.
            curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &FtpSession::socketAccepted);
            curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
        }
    }
    setQuote({});
    // Without a body the transfer amounts to logging in, which is what this step has to prove.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    connected_ = perform(QString(), "PASS");
    if (!connected_ && message_.isEmpty())
        message_ = QStringLiteral("Spojení se serverem FTP se nezdařilo.");
    return connected_;
}

bool FtpSession::changeFolder(const QString &folder)
{
    if (!connected_)
        return false;
    curl_easy_setopt(curl_->handle, CURLOPT_NOBODY, 1L);
    // libcurl takes the part after the last slash as a file name. With the slash added, "a/b"
    // becomes two folder changes, and download() can append a file name directly to folder_.
    const QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    const bool ok = perform(path, "CWD");
    // A folder that cannot be entered leaves the session where it was.
    if (ok)
        folder_ = path;
    return ok;
}

bool FtpSession::binaryType()
{
    if (!connected_)
        return false;
    curl_easy_setopt(curl_->handle, CURLOPT_NOBODY, 1L);
    setQuote({QStringLiteral("TYPE I")});
    const bool ok = perform(folder_, "TYPE");
    // Taken off again, or the command would be repeated in front of every later step.
    setQuote({});
    return ok;
}

// Replaces localPath: the old file is removed before the transfer starts, so after a failure
// neither the old nor a partial one remains.
bool FtpSession::download(const QString &remoteName, const QString &localPath, qint64 maxBytes)
{
    if (!connected_)
        return false;
    const QByteArray local = QFile::encodeName(localPath);
    ::unlink(local.constData());
    // O_EXCL demands a newly created file, so a link or file that appears after the unlink is not
    // written through. Mode 0600 limits access to the owner.
    curl_->file = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (curl_->file < 0) {
        message_ = QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(localPath));
        return false;
    }
    curl_->written = 0;
    curl_->maxBytes = maxBytes;
    curl_->tooLarge = false;
    // This stops a file whose announced size is too large before data flows. Curl::write() counts
    // the bytes as well, for servers that announce no size.
    curl_easy_setopt(curl_->handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(curl_->handle, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl_->handle, CURLOPT_WRITEFUNCTION, &Curl::write);
    curl_easy_setopt(curl_->handle, CURLOPT_WRITEDATA, curl_.get());
    int code = CURLE_OK;
    bool ok = perform(folder_ + remoteName, nullptr, &code);
    // Some file systems report a write error as late as close, so its failure fails the download.
    if (::close(curl_->file) != 0)
        ok = false;
    curl_->file = -1;
    curl_->maxBytes = -1;
    curl_easy_setopt(curl_->handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
    curl_easy_setopt(curl_->handle, CURLOPT_NOBODY, 1L);
    if (!ok) {
        ::unlink(local.constData());
        // A stop by the size limit looks like any other write error to libcurl, so the flag is
        // needed to tell it from a full disk.
        if (curl_->tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            message_ = QStringLiteral("Soubor %1 je větší než povolených %2 bajtů; stahování zastaveno, soubor smazán.")
                           .arg(remoteName)
                           .arg(maxBytes);
        else if (timeLimitPassed_)
            message_ = QStringLiteral("Stahování souboru %1 přerušeno: kontrola aktualizace překročila časový limit "
                                      "%2; soubor smazán.")
                           .arg(remoteName, timeLimitText());
    }
    return ok;
}

void FtpSession::close()
{
    if (!curl_->handle)
        return;
    QString goodbye;
    if (connected_ && !deadline_.hasExpired()) {
        // QUIT as a step of its own, so that its reply is heard; the server
        // then closes, which libcurl may report as an error.
        curl_easy_setopt(curl_->handle, CURLOPT_NOBODY, 1L);
        setQuote({QStringLiteral("QUIT")});
        perform(folder_, "QUIT");
        const auto quit = replyTo_.find(QStringLiteral("QUIT"));
        if (quit != replyTo_.end())
            goodbye = masked(quit->second);
    }
    // libcurl says QUIT itself on a connection still open; it waits no
    // longer than the session may.
    const qint64 left = deadline_.isForever() ? options_.timeoutSeconds : deadline_.remainingTime() / 1000;
    curl_easy_setopt(curl_->handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(std::clamp<qint64>(left, 1, options_.timeoutSeconds)));
    curl_easy_cleanup(curl_->handle);
    curl_->handle = nullptr;
    message_ = goodbye.isEmpty() ? QStringLiteral("Spojení uzavřeno.") : goodbye;
    connected_ = false;
}

void FtpSession::setQuote(const QStringList &extra)
{
    // libcurl keeps the pointer to the list, so the list is detached before it is freed. The new
    // one has to live until the next call or the destructor.
    curl_easy_setopt(curl_->handle, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(curl_->quote);
    curl_->quote = nullptr;
    for (const QString &command : quote_ + extra)
        curl_->quote = curl_slist_append(curl_->quote, command.toLatin1().constData());
    curl_easy_setopt(curl_->handle, CURLOPT_QUOTE, curl_->quote);
}

// Milliseconds shown as seconds: 60000 gives "60 s" and 1500 gives "1.5 s".
QString FtpSession::timeLimitText() const
{
    return QStringLiteral("%1 s").arg(double(options_.timeLimit.count()) / 1000.0);
}

// Called by libcurl for its sockets; it acts on an accepted data socket once PROT has succeeded.
// Any other socket passes unchanged.
int FtpSession::socketAccepted(void *clientp, int socket, int purpose)
{
    auto *self = static_cast<FtpSession *>(clientp);
    if (purpose != CURLSOCKTYPE_ACCEPT || !self->dataProtected_)
        return CURL_SOCKOPT_OK;
    // The relay works with the OpenSSL object of the control connection. With another TLS library
    // the pointer would have a different type, so the backend is tested before the cast.
    curl_tlssessioninfo *tls = nullptr;
    if (curl_easy_getinfo(self->curl_->handle, CURLINFO_TLS_SSL_PTR, &tls) != CURLE_OK || !tls ||
        tls->backend != CURLSSLBACKEND_OPENSSL || !tls->internals) {
        self->relayError_ = QStringLiteral("TLS řídicího spojení není k dispozici pro datové spojení.");
        return CURL_SOCKOPT_ERROR;
    }
    self->relay_ = TlsDataRelay::start(socket, static_cast<SSL *>(tls->internals), &self->relayError_);
    // Without a relay the socket is refused and the transfer fails, instead of sending plain data
    // where the server expects TLS.
    return self->relay_ ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
}

// Runs one transfer and sets message_. answeredCommand names the command whose reply is to be
// reported; null takes the last reply. The optional curlCode lets download() tell the causes of a
// failure apart.
bool FtpSession::perform(const QString &path, const char *answeredCommand, int *curlCode)
{
    if (deadline_.hasExpired()) {
        timeLimitPassed_ = true;
        message_ =
            QStringLiteral("Kontrola aktualizace překročila časový limit %1; krok vynechán.").arg(timeLimitText());
        if (curlCode)
            *curlCode = CURLE_OPERATION_TIMEDOUT;
        return false;
    }
    CURLU *url = curl_url();
    const QByteArray host = options_.host.trimmed().toUtf8();
    // The path is taken as written; each "/" separates a folder to change to.
    const QByteArray encodedPath = "/" + QUrl::toPercentEncoding(path, "/");
    bool ok = url && curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, host.constData(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, encodedPath.constData(), 0) == CURLUE_OK;
    if (!ok) {
        curl_url_cleanup(url);
        message_ = masked(QStringLiteral("Adresa serveru FTP \"%1\" není platná.").arg(options_.host));
        return false;
    }
    curl_easy_setopt(curl_->handle, CURLOPT_CURLU, url);
    // The step may take what is left of the session's time, and no more.
    curl_easy_setopt(curl_->handle, CURLOPT_TIMEOUT_MS,
                     deadline_.isForever() ? 0L : long(std::max<qint64>(deadline_.remainingTime(), 1)));
    // Cleared so that the message can come from this transfer alone; the first new reply is then
    // not filed under an old command.
    relayError_.clear();
    lastCommand_.clear();
    pendingReply_.clear();
    lastReply_.clear();
    replyTo_.clear();
    curl_->error[0] = '\0';
    const CURLcode code = curl_easy_perform(curl_->handle);
    // The handle borrows the URL object, so the option is unset before the object is freed.
    curl_easy_setopt(curl_->handle, CURLOPT_CURLU, nullptr);
    curl_url_cleanup(url);
    // An error noted while the relay was being set up takes precedence over what the relay reports
    // at its end.
    if (relay_) {
        if (relayError_.isEmpty())
            relayError_ = relay_->error();
        relay_.reset();
    }
    if (curlCode)
        *curlCode = code;
    ok = code == CURLE_OK;
    // A timeout also comes from a silent server with session time left; it counts as the time
    // limit when the deadline has really passed.
    if (code == CURLE_OPERATION_TIMEDOUT && deadline_.hasExpired())
        timeLimitPassed_ = true;
    finishStep(ok, answeredCommand);
    // On failure the time limit outranks a relay error, and that outranks the server's refusal
    // already in message_. libcurl's own text is the last resort.
    if (!ok && timeLimitPassed_)
        message_ =
            QStringLiteral("Kontrola aktualizace překročila časový limit %1; krok přerušen.").arg(timeLimitText());
    else if (!ok && !relayError_.isEmpty())
        message_ = relayError_;
    else if (!ok && message_.isEmpty())
        message_ = masked(QString::fromUtf8(curl_->error[0] ? curl_->error : curl_easy_strerror(code)));
    return ok;
}

// The message of a step: on success the server's reply to the step's own
// command (or its last reply); on failure its refusal, or the client's own
// error when the server did not refuse anything.
void FtpSession::finishStep(bool ok, const char *answeredCommand)
{
    message_.clear();
    if (ok) {
        const auto own = answeredCommand ? replyTo_.find(QString::fromLatin1(answeredCommand)) : replyTo_.end();
        if (own != replyTo_.end())
            message_ = own->second;
        else if (answeredCommand && QLatin1String(answeredCommand) == QLatin1String("PASS") &&
                 replyTo_.count(QStringLiteral("USER")))
            message_ = replyTo_[QStringLiteral("USER")];  // a login without a password
        else
            message_ = lastReply_;
    } else if (!lastReply_.isEmpty() && lastReply_.at(0) >= u'4') {
        message_ = lastReply_;
    }
    // Masked here as well, because a server may repeat the password in its reply.
    message_ = masked(message_);
}

}  // namespace update
