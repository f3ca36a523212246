#pragma once

#include "options.h"

#include <openssl/types.h>

#include <string>

namespace eetsim {

// The server's TLS context: certificate and key from files, or a fresh
// local CA and a server certificate for 127.0.0.1/localhost made at start
// (the CA written to Options::caOut). Returns nullptr and fills `error`.
SSL_CTX *makeTlsContext(const Options &options, std::string &error);

}  // namespace eetsim
