#pragma once
// WS-Security signature of the SOAP Body (xmlsec1).

#include <openssl/types.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace regclient {

class SigningError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills the signature template of an envelope from buildEnvelope(): digest
// of the Body (exclusive C14N, SHA-256) and RSA-SHA256 signature value.
// Returns the signed document as UTF-8 text.
std::string signEnvelope(std::string_view envelope, EVP_PKEY *key);

// Initialises libxml2 and xmlsec1 once per process.
void ensureXmlSec();

}  // namespace regclient
