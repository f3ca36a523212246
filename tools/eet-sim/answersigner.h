#pragma once
// Signing of the service's answers (WS-Security, as the real service signs
// them): the Body by its wsu:Id, with the certificate as BinarySecurityToken.

#include <openssl/types.h>

#include <memory>
#include <string>
#include <string_view>

namespace eetsim {

struct SigningIdentity {
    std::shared_ptr<EVP_PKEY> key;  // RSA: the signature is RSA-SHA256
    std::shared_ptr<X509> cert;
};

// The key and certificate of PEM files; throws std::runtime_error.
SigningIdentity loadSigningIdentity(const std::string &certFile, const std::string &keyFile);

// A certificate of a CA made at start that no client trusts.
SigningIdentity makeForeignIdentity();

// The answer envelope (its Body with wsu:Id kAnswerBodyId) signed; throws
// std::runtime_error.
std::string signAnswer(std::string_view envelope, const SigningIdentity &identity);

inline constexpr const char *kAnswerBodyId = "Body-odpoved";

}  // namespace eetsim
