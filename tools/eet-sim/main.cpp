// eet-sim: a local EET service for tests and demonstrations.

#include "certs.h"
#include "options.h"
#include "server.h"
#include "service.h"
#include "wssecurity.h"

#include <fcntl.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

namespace {

// The read end goes to Server::run and the signal handler writes to the other; it has namespace
// scope because a handler gets no context argument.
int wakePipe[2] = {-1, -1};

// Calls only write(), which is async-signal-safe; taking a mutex or notifying a condition
// variable, as Server::stop does, is not allowed in a handler.
void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(wakePipe[1], &b, 1);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string message;
    int exitCode = 0;
    const auto options = eetsim::parseOptions(std::vector<std::string>(argv + 1, argv + argc), message, exitCode);
    if (!options) {
        (exitCode == 0 ? std::cout : std::cerr) << message << (message.ends_with('\n') ? "" : "\n");
        return exitCode;
    }

    if (::pipe2(wakePipe, O_CLOEXEC) != 0) {
        std::perror("eet-sim: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // OpenSSL writes to the socket without MSG_NOSIGNAL, so a client that hangs up early would
    // otherwise kill the whole process.
    signal(SIGPIPE, SIG_IGN);

    if (!eetsim::initXmlSec(options->verbose)) {
        std::cerr << "eet-sim: cannot initialise xmlsec\n";
        return 1;
    }
    try {
        // Declared before the Server and so destroyed after it: connection threads use the service
        // until ~Server has joined them.
        eetsim::Service service(*options);
        if (!service.validatesSchema())
            std::cerr << "eet-sim: --no-schema: requests are not checked against the schema" << std::endl;

        SSL_CTX *tls = nullptr;
        if (!options->http) {
            std::string error;
            tls = eetsim::makeTlsContext(*options, error);
            if (!tls) {
                std::cerr << "eet-sim: " << error << "\n";
                return 1;
            }
        }
        eetsim::Server server(service, tls, options->verbose);
        std::string error;
        const int port = server.listen(options->port, error);
        if (port < 0) {
            std::cerr << "eet-sim: " << error << "\n";
            return 1;
        }
        // Printed after listen succeeded and flushed by endl, so a program that reads this line
        // can connect at once; with --port 0 it also tells which port was picked.
        std::cout << (options->http ? "http" : "https") << "://127.0.0.1:" << port << "/eet/services/EETServiceSOAP/v3"
                  << std::endl;
        server.run(wakePipe[0]);
    } catch (const std::exception &e) {
        std::cerr << "eet-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
