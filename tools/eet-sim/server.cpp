/*
 * Carries HTTP requests from loopback connections to the Service and its replies back. After
 * listen has bound the socket, run polls it together with a wake descriptor and starts one thread
 * per accepted connection; serve then loops on that thread through readRequest, Service::handle
 * and response, over a Stream that hides whether TLS is in use. The connection list and its
 * descriptors are shared under mutex_, and stopping_ tells the loops to end. Shutdown goes in two
 * steps: stop wakes blocked threads, then reapFinished joins them.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>

namespace eetsim {

namespace {

// Reading and writing the same way over TLS or a plain socket.
class Stream {
public:
    // Owns neither argument; serve frees the SSL object and closes the descriptor. A null ssl
    // selects the plain socket.
    Stream(int fd, SSL *ssl) : fd_(fd), ssl_(ssl) {}

    // Returns a positive byte count or -1. End of stream, the receive timeout and errors all
    // become -1, because the callers treat them alike: the connection is over.
    long read(char *buf, std::size_t n)
    {
        if (ssl_) {
            const int r = SSL_read(ssl_, buf, static_cast<int>(n));
            return r > 0 ? r : -1;
        }
        ssize_t r;
        do
            r = ::recv(fd_, buf, n, 0);
        while (r < 0 && errno == EINTR);
        return r > 0 ? static_cast<long>(r) : -1;
    }

    // Loops because a write may take only part of the data: if 65536 of 100000 bytes go out, the
    // next round sends 34464 from offset 65536.
    bool writeAll(const std::string &data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            long w;
            if (ssl_) {
                const int r = SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done));
                w = r > 0 ? r : -1;
            } else {
                const ssize_t r = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (r < 0 && errno == EINTR)
                    continue;
                w = static_cast<long>(r);
            }
            // Zero counts as failure too; without progress the loop would never end.
            if (w <= 0)
                return false;
            done += static_cast<std::size_t>(w);
        }
        return true;
    }

private:
    int fd_;
    SSL *ssl_;
};

struct HttpRequest {
    std::string method;
    std::string target;
    bool keepAlive = true;
    std::string body;
};

// ASCII only and independent of the locale, which suits header names and keywords.
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Closed means there is nobody left to answer, so serve just ends the connection; Bad comes with
// `problem` filled in and is answered with status 400 first.
enum class ReadResult { Ok, Closed, Bad };

// Reads one request; `pending` keeps bytes of the next one on the connection.
ReadResult readRequest(Stream &s, std::string &pending, HttpRequest &req, std::string &problem)
{
    constexpr std::size_t kMaxHeader = 64 * 1024;
    constexpr std::size_t kMaxBody = 8 * 1024 * 1024;
    char buf[16384];
    std::size_t headerEnd;
    // Looks for the blank line before reading, because the previous call may have left a complete
    // request in `pending`; a read at that point could block for bytes that never come. The size
    // test runs before each read, so the buffer can pass the limit by at most one block.
    while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        if (pending.size() > kMaxHeader) {
            problem = "header too large";
            return ReadResult::Bad;
        }
        const long n = s.read(buf, sizeof buf);
        if (n <= 0)
            return ReadResult::Closed;
        pending.append(buf, static_cast<std::size_t>(n));
    }
    const std::string head = pending.substr(0, headerEnd);
    pending.erase(0, headerEnd + 4);

    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    // For "POST /eet HTTP/1.1" the blanks are at 4 and 9, which gives the method from 0 to 3 and a
    // target of 9 - 4 - 1 = 4 characters.
    const auto sp2 = requestLine.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        problem = "bad request line";
        return ReadResult::Bad;
    }
    req.method = requestLine.substr(0, sp1);
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // Connections persist by default except in HTTP/1.0; a Connection header read below can change
    // either default.
    req.keepAlive = requestLine.substr(sp2 + 1) != "HTTP/1.0";

    std::size_t contentLength = 0;
    bool chunked = false;
    // `head` was cut before the blank line, so its last line has no CRLF. A request without
    // headers starts at the end and skips the loop; otherwise the last line ends at head.size()
    // and pushes `pos` beyond it.
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t e = head.find("\r\n", pos);
        if (e == std::string::npos)
            e = head.size();
        const std::string line = head.substr(pos, e - pos);
        pos = e + 2;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string value = trim(line.substr(colon + 1));
        if (name == "content-length") {
            // stoul throws when there is no number or it does not fit; an exception that left the
            // connection thread would terminate the process.
            try {
                contentLength = std::stoul(value);
            } catch (...) {
                problem = "bad Content-Length";
                return ReadResult::Bad;
            }
        } else if (name == "connection") {
            const std::string v = lower(value);
            if (v == "close")
                req.keepAlive = false;
            else if (v == "keep-alive")
                req.keepAlive = true;
        } else if (name == "transfer-encoding" && lower(value) != "identity") {
            chunked = true;
        }
    }
    // The body is measured by Content-Length alone. Going on with a chunked one would take its
    // bytes for the next request.
    if (chunked) {
        problem = "chunked bodies are not supported";
        return ReadResult::Bad;
    }
    // Tested before any of the body is awaited, so an oversized request costs no memory for it.
    if (contentLength > kMaxBody) {
        problem = "body too large";
        return ReadResult::Bad;
    }
    while (pending.size() < contentLength) {
        const long n = s.read(buf, sizeof buf);
        if (n <= 0)
            return ReadResult::Closed;
        pending.append(buf, static_cast<std::size_t>(n));
    }
    // Surplus bytes belong to the next request: with a length of 5 and 12 bytes pending, 5 become
    // the body and 7 stay.
    req.body = pending.substr(0, contentLength);
    pending.erase(0, contentLength);
    return ReadResult::Ok;
}

// Content-Length is the size in bytes, not characters, and is what lets a client on a kept-alive
// connection find the end of the answer.
std::string response(int status, const char *reason, const std::string &body, bool keepAlive,
                     const char *type = "text/xml; charset=utf-8")
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) +
           (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + body;
}

}  // namespace

Server::Server(Service &service, SSL_CTX *tls, bool verbose) : service_(service), tls_(tls), verbose_(verbose) {}

// Threads must be joined before the TLS context and the members they use go away. After a normal
// run the list is already empty and the first two calls find nothing to do.
Server::~Server()
{
    stop();
    reapFinished(true);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (tls_)
        SSL_CTX_free(tls_);
}

// On failure the socket stays in listenFd_ and the destructor closes it. The port must lie within
// 0 to 65535, which parseOptions has checked.
int Server::listen(int port, std::string &error)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // Lets a restarted service bind the same port while old connections linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, never another interface
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return -1;
    }
    // Asks the socket for its real address, since with port 0 the kernel picks the number during
    // bind.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    return ntohs(addr.sin_port);
}

// May be called repeatedly. It shuts sockets down but does not close them: the read in the owning
// thread returns, and that thread remains the one to close the descriptor.
void Server::stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex although it is atomic; otherwise a thread in sleepUnlessStopping
        // could test it, miss the notification and sleep on for the full delay.
        stopping_ = true;
        // Wake connection threads blocked in a read.
        for (auto &c : connections_)
            if (!c->done && c->fd >= 0)
                ::shutdown(c->fd, SHUT_RDWR);
    }
    stopCv_.notify_all();
}

// Returns true once the full time has passed and false as soon as the server stops, so a long
// delay does not hold up shutdown.
bool Server::sleepUnlessStopping(int ms)
{
    std::unique_lock lock(mutex_);
    return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

// Moves entries out of the list under the lock but joins after releasing it. Joining under the
// lock would deadlock, as a thread has to take the same mutex in its last step to mark itself
// done.
void Server::reapFinished(bool all)
{
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : finished)
        if (c->thread.joinable())
            c->thread.join();
}

void Server::run(int wakeFd)
{
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // The timeout of one second bounds how long a stop() from another thread goes unnoticed
        // and how long finished threads wait to be joined on an idle server.
        const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, 1000);
        if (n < 0 && errno != EINTR)
            break;
        // The byte is left in the pipe, which does no harm because the loop ends here.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            break;
        reapFinished(false);
        if (n <= 0 || !(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // An idle kept-alive connection is closed after a while.
        timeval idle{60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        Connection &ref = *c;
        // Held until the thread object is assigned. A very short connection cannot set `done`
        // before that, so reapFinished never meets an entry whose thread is still being started.
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(c));
        ref.thread = std::thread([this, &ref] { serve(ref); });
    }
    stop();
    reapFinished(true);
}

// Runs on the connection's own thread. The reference stays valid because reapFinished joins the
// thread before it destroys the Connection.
void Server::serve(Connection &c)
{
    // Closing and clearing the descriptor under the mutex keeps stop() from shutting down a number
    // that the system has already given to another connection.
    auto finish = [this, &c] {
        std::lock_guard lock(mutex_);
        ::close(c.fd);
        c.fd = -1;
        c.done = true;
    };
    SSL *ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_);
        SSL_set_fd(ssl, c.fd);
        // The handshake happens here and not in the accept loop, so a slow client holds up only
        // itself.
        if (SSL_accept(ssl) != 1) {
            if (verbose_)
                std::cerr << "eet-sim: TLS handshake failed\n";
            ERR_clear_error();
            SSL_free(ssl);
            return finish();
        }
    }
    {
        Stream stream(c.fd, ssl);
        std::string pending;
        bool dropped = false;
        while (!stopping_) {
            HttpRequest req;
            std::string problem;
            const ReadResult rr = readRequest(stream, pending, req, problem);
            if (rr == ReadResult::Closed)
                break;
            // After a malformed request the start of the next one is unknown, so the connection
            // cannot be reused.
            if (rr == ReadResult::Bad) {
                stream.writeAll(response(400, "Bad Request", problem + "\n", false, "text/plain"));
                break;
            }
            // readRequest has already consumed any body, so a kept-alive connection can go on with
            // the next request.
            if (req.method != "POST") {
                const std::string text = "eet-sim: POST SOAP messages here\n";
                if (!stream.writeAll(response(405, "Method Not Allowed", text, req.keepAlive, "text/plain")) ||
                    !req.keepAlive)
                    break;
                continue;
            }
            Reply reply = service_.handle(req.body);
            if (verbose_)
                std::cerr << "eet-sim: " << reply.summary << std::endl;
            // When the server stops during the delay, the client gets no answer.
            if (reply.delayMs > 0 && !sleepUnlessStopping(reply.delayMs))
                break;
            if (reply.kind == Reply::Kind::Drop) {
                dropped = true;
                break;
            }
            const std::string out = reply.kind == Reply::Kind::Http500
                                        ? response(500, "Internal Server Error", reply.body, req.keepAlive)
                                        : response(200, "OK", reply.body, req.keepAlive);
            if (!stream.writeAll(out) || !req.keepAlive)
                break;
        }
        // A dropped connection skips the TLS close notification, so the client sees the stream
        // break off instead of a regular end.
        if (ssl) {
            if (!dropped)
                SSL_shutdown(ssl);
            SSL_free(ssl);
            ERR_clear_error();
        }
    }
    finish();
}

}  // namespace eetsim
