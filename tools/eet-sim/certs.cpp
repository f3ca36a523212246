/*
 * Builds the TLS server context, either from a given certificate and key or from a CA and server
 * certificate made afresh in memory. On the second path both certificates start from the same
 * blank form, get their issuer and extensions, and are signed with the CA key; the CA certificate
 * can be written out for clients, while the private keys stay in memory. On failure the result is
 * null and error holds the reason; on success the caller owns the context.
 */
#include "certs.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace eetsim {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Reports the oldest queued OpenSSL error, usually the root cause, and empties the queue so that a
// later failure does not show a stale one.
std::string sslError()
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

// The issuer matters for the authority key identifier, which is copied from the issuer's subject
// key identifier; that one must already be present. For a self-signed certificate, pass cert as
// its own issuer.
bool addExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    return ok == 1;
}

// Returns an unfinished certificate: the caller still has to set the issuer, add the extensions
// and sign, in that order.
CertPtr newCert(EVP_PKEY *key, const char *cn)
{
    CertPtr c(X509_new(), &X509_free);
    unsigned char serial[12];
    RAND_bytes(serial, sizeof serial);
    // DER integers are signed, so a leading byte of 0x80 or more would need an extra zero byte.
    // Clearing the bit, for example 0xff to 0x7f, keeps the serial within 12 bytes.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c.get()));
    BN_free(bn);
    X509_set_version(c.get(), 2);
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), 30L * 24 * 3600);
    X509_set_pubkey(c.get(), key);
    X509_NAME *name = X509_get_subject_name(c.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("eet-sim"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    return c;
}

}  // namespace

SSL_CTX *makeTlsContext(const Options &options, std::string &error)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    if (!ctx) {
        error = "cannot create TLS context: " + sslError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);

    if (!options.certFile.empty()) {
        // The chain file must hold the server's certificate first, followed by any intermediates.
        // With this pair given, no CA is made and caOut is not written.
        if (SSL_CTX_use_certificate_chain_file(ctx.get(), options.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx.get(), options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx.get()) != 1) {
            error = "cannot use " + options.certFile + " / " + options.keyFile + ": " + sslError();
            return nullptr;
        }
        return ctx.release();
    }

    // A private CA per run, so a client that trusts only the written CA file
    // trusts exactly this service.
    KeyPtr caKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    KeyPtr serverKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!caKey || !serverKey) {
        error = "cannot make keys: " + sslError();
        return nullptr;
    }
    CertPtr ca = newCert(caKey.get(), "eet-sim local CA");
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    CertPtr server = newCert(serverKey.get(), "127.0.0.1");
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    const bool ok = addExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") &&
                    addExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
                    addExt(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
                    addExt(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always") &&
                    X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0 &&
                    addExt(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
                    addExt(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature") &&
                    addExt(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
                    addExt(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                    addExt(server.get(), ca.get(), NID_subject_key_identifier, "hash") &&
                    addExt(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") &&
                    X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) {
        error = "cannot make certificates: " + sslError();
        return nullptr;
    }
    if (!options.caOut.empty()) {
        FILE *f = std::fopen(options.caOut.c_str(), "w");
        if (!f || PEM_write_X509(f, ca.get()) != 1) {
            if (f)
                std::fclose(f);
            error = "cannot write CA file " + options.caOut;
            return nullptr;
        }
        std::fclose(f);
    }
    // The context takes its own references, so the local pointers may free theirs. The certificate
    // goes in first, letting OpenSSL check the key against it.
    if (SSL_CTX_use_certificate(ctx.get(), server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx.get(), serverKey.get()) != 1) {
        error = "cannot use the server certificate: " + sslError();
        return nullptr;
    }
    return ctx.release();
}

}  // namespace eetsim
