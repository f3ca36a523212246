#pragma once
// Verification of the WS-Security signature of a request (xmlsec1).

#include <libxml/tree.h>
#include <openssl/types.h>

#include <memory>
#include <string>

namespace eetsim {

// Once, before any thread starts. Quiet unless verbose.
bool initXmlSec(bool verbose);

// Checks that the message carries a BinarySecurityToken and a signature
// made with its key over exactly the SOAP Body (exclusive C14N, SHA-256,
// RSA-SHA256). Returns the token's certificate, or nullptr with `why`.
std::shared_ptr<X509> verifyWsSecurity(xmlDocPtr doc, xmlNodePtr body, std::string &why);

}  // namespace eetsim
