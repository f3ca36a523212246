#pragma once
// The taxpayer's private key and certificate from a PKCS#12 file.

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace regclient {

// The certificate file cannot be used. The text names the file and the
// reason; it never carries the password.
class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A taxpayer's PKCS#12 file holds a key and a few certificates, some
// kilobytes; anything larger is not one.
inline constexpr std::size_t kMaxCertificateFileSize = 1024 * 1024;

class Credentials {
public:
    // Reads a PKCS#12 file: an ordinary file of at most
    // kMaxCertificateFileSize bytes. Files exported from Windows (RC2-40
    // bags) load too: the legacy provider is loaded beside the default one.
    static Credentials load(const std::string &path, const std::string &password);

    EVP_PKEY *key() const { return key_.get(); }
    X509 *certificate() const { return cert_.get(); }
    // DER of the certificate in Base64, for the BinarySecurityToken.
    const std::string &certificateBase64() const { return certBase64_; }

private:
    std::shared_ptr<EVP_PKEY> key_;
    std::shared_ptr<X509> cert_;
    std::string certBase64_;
};

// Loads the "default" and "legacy" OpenSSL providers once per process.
void ensureOpenSslProviders();

}  // namespace regclient
