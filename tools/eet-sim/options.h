#pragma once

#include <optional>
#include <string>
#include <vector>

namespace eetsim {

enum class Fault { None, Delay, Http500, Drop, Temp };

// How answers are signed: as the real service does (Signed), or wrongly
// for clients that must refuse them.
enum class Answers { Signed, Unsigned, Tampered, Foreign };

struct Options {
    int port = 0;                         // 0: any free port
    bool http = false;                    // plain HTTP instead of HTTPS
    std::string certFile;                 // server certificate (PEM); empty: make one
    std::string keyFile;                  // its key (PEM)
    std::string caOut;                    // where to write the CA of a made certificate
    std::string schemaFile;               // another EETXMLSchema.xsd; empty: the built-in copy
    bool schema = true;                   // false: no schema check
    Fault fault = Fault::None;            // applied to every request
    int delayMs = 3000;                   // how long the delay fault waits
    std::string signCert;                 // certificate (PEM) that signs answers
    std::string signKey;                  // its RSA key (PEM)
    Answers answers = Answers::Unsigned;  // Signed by default with --sign-cert
    std::string logFile;                  // accepted sales, one line each
    bool verbose = false;                 // one line per request on stderr
};

// Parses the command line. Returns nothing and fills `message` on --help
// (exitCode 0) or on an error (exitCode 2).
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &message, int &exitCode);

std::string usage();

}  // namespace eetsim
