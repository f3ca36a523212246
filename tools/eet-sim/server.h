#pragma once
// HTTP/1.1 over TLS (or plain) on 127.0.0.1, one thread per connection.

#include "service.h"

#include <openssl/types.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace eetsim {

class Server {
public:
    // tls may be nullptr for plain HTTP. The server takes it over.
    Server(Service &service, SSL_CTX *tls, bool verbose);
    ~Server();

    // Binds 127.0.0.1:port (0: any free one). Returns the bound port or -1.
    int listen(int port, std::string &error);

    // Serves until stop() is called or wakeFd becomes readable.
    void run(int wakeFd);

    void stop();

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void serve(Connection &c);
    bool sleepUnlessStopping(int ms);
    void reapFinished(bool all);

    Service &service_;
    SSL_CTX *tls_;
    bool verbose_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable stopCv_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace eetsim
