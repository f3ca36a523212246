#pragma once
// HTTPS POST of a SOAP message over one kept-alive libcurl handle.

#include <string>

namespace regclient {

enum class TransportError {
    None,
    Timeout,        // no complete answer within the time limit
    ConnectFailed,  // refused, unreachable, name not resolved
    TlsFailed,      // handshake or server certificate verification failed
    NoAnswer,       // connection closed before an answer came
    Other,
};

struct HttpResult {
    TransportError error = TransportError::None;
    long status = 0;  // HTTP status when an answer came
    std::string body;
    std::string detail;       // libcurl's description of a failure
    long newConnections = 0;  // 0 when a kept-alive connection carried it
};

class HttpsTransport {
public:
    HttpsTransport();
    ~HttpsTransport();
    HttpsTransport(const HttpsTransport &) = delete;
    HttpsTransport &operator=(const HttpsTransport &) = delete;

    // CA file to verify the server with; empty means the system store.
    void setCaFile(std::string path) { caFile_ = std::move(path); }

    // POSTs a SOAP 1.1 message. The time limit covers the whole exchange.
    HttpResult post(const std::string &url, const std::string &body, long timeoutMs);

private:
    void *curl_ = nullptr;  // CURL*, kept so the connection is reused
    std::string caFile_;
};

}  // namespace regclient
