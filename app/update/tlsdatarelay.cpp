#include "tlsdatarelay.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace update {

namespace {

// How often a waiting relay looks whether it is to stop.
constexpr int kSliceMs = 100;

QString sslReason()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char text[256] = {};
    if (code)
        ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

}  // namespace

bool libcurlLeavesActiveDataInClear()
{
    const unsigned version = curl_version_info(CURLVERSION_NOW)->version_num;
    return version >= 0x075700 && version < 0x080000;
}

std::unique_ptr<TlsDataRelay> TlsDataRelay::start(int accepted, SSL *control, QString *error)
{
    std::unique_ptr<TlsDataRelay> relay(new TlsDataRelay);
    int pair[2] = {-1, -1};
    relay->network_ = ::fcntl(accepted, F_DUPFD_CLOEXEC, 0);
    if (relay->network_ < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *error = QStringLiteral("Datové spojení nelze převzít pro TLS.");
        return nullptr;
    }
    relay->plain_ = pair[1];
    // libcurl's end takes the accepted socket's place, non-blocking as libcurl made that one.
    const bool swapped = ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK) == 0 &&
                         ::dup3(pair[0], accepted, O_CLOEXEC) == accepted;
    ::close(pair[0]);
    if (!swapped) {
        *error = QStringLiteral("Datové spojení nelze převzít pro TLS.");
        return nullptr;
    }
    relay->ctx_ = SSL_CTX_new(TLS_client_method());
    relay->ssl_ = relay->ctx_ ? SSL_new(relay->ctx_) : nullptr;
    SSL_SESSION *session = control ? SSL_get1_session(control) : nullptr;
    // The certificate is not checked, as on the control connection; the
    // resumed session proves it is the same server.
    const bool ready = relay->ssl_ && SSL_set_fd(relay->ssl_, relay->network_) == 1 &&
                       (!session || SSL_set_session(relay->ssl_, session) == 1);
    SSL_SESSION_free(session);
    if (!ready) {
        *error = QStringLiteral("TLS datového spojení nelze připravit: %1").arg(sslReason());
        return nullptr;
    }
    SSL_set_verify(relay->ssl_, SSL_VERIFY_NONE, nullptr);
    // A server that closes without close_notify after the data has sent it
    // all; libcurl knows the size and tells a short file.
    SSL_set_options(relay->ssl_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    relay->thread_ = std::thread([r = relay.get()] { r->run(); });
    return relay;
}

TlsDataRelay::~TlsDataRelay()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (ssl_)
        SSL_free(ssl_);  // also forgets network_ without closing it
    SSL_CTX_free(ctx_);
    if (network_ >= 0)
        ::close(network_);
    if (plain_ >= 0)
        ::close(plain_);
    ERR_clear_error();
}

QString TlsDataRelay::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void TlsDataRelay::fail(const QString &why)
{
    std::lock_guard lock(mutex_);
    if (error_.isEmpty())
        error_ = why;
}

// Waits until fd is ready for `events`; false when the relay is to stop or
// libcurl closed its end.
bool TlsDataRelay::wait(int fd, short events)
{
    while (!stop_) {
        pollfd fds[2] = {{fd, events, 0}, {plain_, 0, 0}};
        const int n = ::poll(fds, 2, kSliceMs);
        if (n < 0 && errno != EINTR)
            return false;
        if (fds[1].revents & (POLLHUP | POLLERR))
            return false;
        if (fds[0].revents)
            return true;
    }
    return false;
}

bool TlsDataRelay::handshake()
{
    for (;;) {
        const int r = SSL_connect(ssl_);
        if (r == 1)
            return true;
        const int reason = SSL_get_error(ssl_, r);
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
            if (!wait(network_, reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                return false;
            continue;
        }
        fail(QStringLiteral("TLS datového spojení se nezdařilo: %1").arg(sslReason()));
        return false;
    }
}

// Hands the data to libcurl, as fast as libcurl takes it.
bool TlsDataRelay::passOn(const char *data, int size)
{
    int done = 0;
    while (done < size) {
        const ssize_t n = ::send(plain_, data + done, size_t(size - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait(plain_, POLLOUT))
                return false;
        } else {
            return false;  // libcurl stopped the transfer
        }
    }
    return true;
}

void TlsDataRelay::run()
{
    // A server gone away makes writes fail here, not end the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    if (handshake()) {
        char buffer[16 * 1024];
        for (;;) {
            const int n = SSL_read(ssl_, buffer, int(sizeof buffer));
            if (n > 0) {
                if (!passOn(buffer, n))
                    break;
                continue;
            }
            const int reason = SSL_get_error(ssl_, n);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
                if (!wait(network_, reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                    break;
                continue;
            }
            if (reason == SSL_ERROR_ZERO_RETURN) {
                SSL_shutdown(ssl_);  // our close_notify in answer, without waiting
            } else {
                fail(QStringLiteral("TLS datového spojení selhalo: %1").arg(sslReason()));
            }
            break;
        }
    }
    ERR_clear_error();
    // End of file for libcurl.
    ::shutdown(plain_, SHUT_WR);
}

}  // namespace update
