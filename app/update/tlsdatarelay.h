// TLS on the data connection of active mode, for the libcurl releases that
// forget it. libcurl 7.87 and 7.88 (Debian 12's) accept the server's data
// connection after "PROT P" but put no TLS on it (fixed in 8.0.0): the server
// starts its handshake, libcurl waits for the file, and the transfer hangs;
// asking for clear data instead ("PROT C") is refused by servers that require
// encrypted data (522). The relay takes the accepted connection over as
// libcurl hands it out, speaks TLS on it itself, resuming the session of the
// control connection as such servers demand, and gives libcurl the plain data
// through a socket pair put in its place under the same descriptor.
#pragma once

#include <QString>

#include <openssl/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace update {

// Whether the running libcurl is one of those releases.
bool libcurlLeavesActiveDataInClear();

class TlsDataRelay {
public:
    // Takes over the accepted socket `accepted`: afterwards that descriptor
    // is libcurl's end of the pair. `control` is the control connection's
    // TLS, whose session the data connection resumes. Nothing when the relay
    // cannot be set up; *error says why.
    static std::unique_ptr<TlsDataRelay> start(int accepted, SSL *control, QString *error);
    ~TlsDataRelay();  // stops the relay and waits for it
    TlsDataRelay(const TlsDataRelay &) = delete;
    TlsDataRelay &operator=(const TlsDataRelay &) = delete;

    // Why the data did not come through whole; empty when it did.
    QString error() const;

private:
    TlsDataRelay() = default;
    void run();
    bool handshake();
    bool passOn(const char *data, int size);
    bool wait(int fd, short events);
    void fail(const QString &why);

    int network_ = -1;  // the server's connection
    int plain_ = -1;    // the relay's end of the pair
    SSL_CTX *ctx_ = nullptr;
    SSL *ssl_ = nullptr;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QString error_;
    std::thread thread_;
};

}  // namespace update
