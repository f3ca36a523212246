#pragma once
// Starts the local EET service (eet-sim) as a child process for a test and
// ends it afterwards. Header-only; link the CMake target support_eetsim,
// which defines EETSIM_BINARY and POKLADNA_EET_DIR and builds eet-sim.
//
//   eetsim_test::EetSim sim;                 // HTTPS, schema checks, log
//   client.SetURL(sim.url());
//   client.CaSoubor(sim.caFile());
//   client.PodpisCA(sim.signatureCaFile());  // answers are signed
//   ... sim.logLines() ...

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/certificates.h"
#include "support/tempfolder.h"

#ifndef EETSIM_BINARY
#error "EETSIM_BINARY must name the eet-sim executable (link support_eetsim)"
#endif
#ifndef POKLADNA_EET_DIR
#error "POKLADNA_EET_DIR must name the project's EET interface files (link support_eetsim)"
#endif

namespace eetsim_test {

// Columns of a line of eet-sim's log of accepted sales (see eet-sim --help).
enum LogField {
    kFik = 0,
    kPoradCis,
    kCelkTrzba,
    kZaklNepodlDph,
    kZaklDan1,
    kDan1,
    kZaklDan2,
    kDan2,
    kZaklDan3,
    kDan3,
    kCestSluz,
    kPouzitZboz1,
    kPouzitZboz2,
    kPouzitZboz3,
    kUrcenoCerpZuct,
    kCerpZuct,
    kPkp,
    kBkp,
    kDicPopl,
    kIdProvoz,
    kIdPokl,
    kDatTrzby,
    kDatOdesl,
    kPrvniZaslani,
    kRezim,
    kUuidZpravy,
    kLogFieldCount
};

// The project's copy of the message schema; eet-sim has the same built in.
inline std::string schemaFile()
{
    return std::string(POKLADNA_EET_DIR) + "/EETXMLSchema.xsd";
}
// The test taxpayer's PKCS#12 (DIČ CZ00000019, password "eet"), made for this
// test process with the openssl tool. It is the legacy RC2/3DES kind, so
// every sale a test sends goes through the client's legacy-provider path.
inline std::string playgroundCertificate()
{
    return testcerts::Certificates::get().legacyP12();
}
// The same key and certificate in OpenSSL 3's default encryption (AES, PBKDF2).
inline std::string currentCertificate()
{
    return testcerts::Certificates::get().currentP12();
}

// A loopback port on which nothing listens (a connection to it is refused).
inline int unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

struct SimOptions {
    bool https = true;
    bool schema = true;  // false: eet-sim skips its schema check
    std::string fault;   // --fault MODE for every request; empty: none
    int delayMs = -1;    // --delay-ms; -1: eet-sim's default
    // --answers: signed (default), unsigned, tampered or foreign; answers are
    // signed by the tests' service certificate.
    std::string answers = "signed";
    std::vector<std::string> extraArgs;
};

class EetSim {
public:
    explicit EetSim(SimOptions options = {}) : dir_("eetsim-test")
    {
        logFile_ = dir_ / "accepted.log";
        std::vector<std::string> args{EETSIM_BINARY, "--port", "0", "--log", logFile_};
        if (options.https) {
            caFile_ = dir_ / "ca.pem";
            args.insert(args.end(), {"--ca-out", caFile_});
        } else {
            args.emplace_back("--http");
        }
        if (!options.schema)
            args.emplace_back("--no-schema");
        if (!options.fault.empty())
            args.insert(args.end(), {"--fault", options.fault});
        const auto &certs = testcerts::Certificates::get();
        args.insert(args.end(), {"--sign-cert", certs.serviceCertPem(), "--sign-key", certs.serviceKeyPem(),
                                 "--answers", options.answers});
        if (options.delayMs >= 0)
            args.insert(args.end(), {"--delay-ms", std::to_string(options.delayMs)});
        args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
        start(args);
    }

    ~EetSim() { stop(); }

    EetSim(const EetSim &) = delete;
    EetSim &operator=(const EetSim &) = delete;

    const std::string &url() const { return url_; }
    const std::string &caFile() const { return caFile_; }  // empty over plain HTTP
    const std::string &logFile() const { return logFile_; }
    // The CA whose certificate signs the answers (for PodpisCA).
    static const std::string &signatureCaFile() { return testcerts::Certificates::get().serviceCaPem(); }
    const std::string &folder() const { return dir_.path(); }  // removed with the object
    pid_t pid() const { return pid_; }

    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(logFile_);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    // Sends SIGTERM and waits; returns the exit status (-1 if killed hard).
    int stop()
    {
        if (pid_ <= 0)
            return status_;
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int st = 0;
        while (::waitpid(pid_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &st, 0);
                pid_ = -1;
                return status_ = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

private:
    void start(const std::vector<std::string> &args)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char *> argv;
            for (const auto &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The URL line comes once the service listens.
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            pollfd p{out[0], POLLIN, 0};
            char buf[256];
            ssize_t n = 0;
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 || (n = ::read(out[0], buf, sizeof buf)) <= 0) {
                ::close(out[0]);
                stop();
                throw std::runtime_error("eet-sim did not report its URL");
            }
            line.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        url_ = line.substr(0, line.find('\n'));
    }

    testsupport::TempFolder dir_;  // declared first, removed last; also when start() throws
    std::string logFile_, caFile_, url_;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace eetsim_test
