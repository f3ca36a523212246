#pragma once
// A TCP relay on 127.0.0.1 between the client library and a database server
// that cuts the connection of a client at its next COMMIT: before the
// server has it (the server rolls the transaction back) or after the server
// has answered it (the transaction is stored, the client never learns it).
// Afterwards it relays new connections again, or refuses them, as a server
// that is still away would. It keeps what it relayed, as a listener on the
// wire would see it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

class CutProxy {
public:
    enum class Cut { None, BeforeCommit, AfterCommit };

    explicit CutProxy(unsigned serverPort) : serverPort_(serverPort)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            throw std::runtime_error("cannot listen on the loopback");
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~CutProxy()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
        for (std::thread &t : relays_)
            t.join();
    }

    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    unsigned port() const { return port_; }
    // Cuts at the next COMMIT of any client; with refuseAfter, every
    // connection opened after the cut is closed at once.
    void cutAtNextCommit(Cut cut, bool refuseAfter = false)
    {
        refuseAfter_ = refuseAfter;
        cut_ = cut;
    }
    bool hasCut() const { return cutDone_; }
    // Every byte relayed so far, both ways: what a listener on the wire saw.
    std::string relayed()
    {
        std::lock_guard lock(mutex_);
        return relayed_;
    }

private:
    void acceptLoop()
    {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0 || stopping_) {
                if (client >= 0)
                    ::close(client);
                return;
            }
            if (cutDone_ && refuseAfter_) {
                ::close(client);
                continue;
            }
            std::lock_guard lock(mutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    int connectServer() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
        if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return s;
        if (s >= 0)
            ::close(s);
        return -1;
    }

    static bool sendAll(int fd, const char *data, std::size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    void relay(int client)
    {
        const int server = connectServer();
        char buf[65536];
        while (server >= 0 && !stopping_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 200) < 0)
                break;
            if (fds[0].revents) {
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                const std::string_view data(buf, static_cast<std::size_t>(n));
                const Cut cut = cut_;
                // The client library sends mysql_commit() as the query COMMIT.
                if (cut != Cut::None && data.find("\x03"
                                                  "COMMIT") != std::string_view::npos) {
                    cut_ = Cut::None;
                    if (cut == Cut::AfterCommit) {
                        sendAll(server, buf, static_cast<std::size_t>(n));
                        pollfd answer{server, POLLIN, 0};
                        ::poll(&answer, 1, 10000);  // the server's OK, dropped
                    }
                    cutDone_ = true;
                    break;
                }
                record(data);
                if (!sendAll(server, buf, static_cast<std::size_t>(n)))
                    break;
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(server, buf, sizeof buf, 0);
                if (n > 0)
                    record(std::string_view(buf, static_cast<std::size_t>(n)));
                if (n <= 0 || !sendAll(client, buf, static_cast<std::size_t>(n)))
                    break;
            }
        }
        if (server >= 0)
            ::close(server);
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }

    void record(std::string_view data)
    {
        std::lock_guard lock(mutex_);
        relayed_.append(data);
    }

    unsigned serverPort_;
    unsigned port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<Cut> cut_{Cut::None};
    std::atomic<bool> cutDone_{false};
    std::atomic<bool> refuseAfter_{false};
    std::mutex mutex_;
    std::list<std::thread> relays_;
    std::string relayed_;
    std::thread acceptor_;
};

}  // namespace testsupport
