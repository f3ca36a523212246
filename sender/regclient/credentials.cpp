#include "regclient/credentials.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace regclient {

namespace {

std::string lastOpenSslError()
{
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return buf;
}

std::string base64(const unsigned char *data, int len)
{
    std::string out(static_cast<std::size_t>(4 * ((len + 2) / 3)) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), data, len);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Reads the whole file, which must be an ordinary file of at most
// kMaxCertificateFileSize bytes: a device or a pipe named by mistake
// (/dev/zero, a FIFO) would otherwise be read, or waited for, without end.
std::vector<unsigned char> readCertificateFile(const std::string &path)
{
    // Non-blocking, so that opening a FIFO that no one writes returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw CertificateError("soubor certifikátu " + path + " nelze otevřít: " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw CertificateError("soubor certifikátu " + path + " nelze přečíst: " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw CertificateError("soubor certifikátu " + path + " není obyčejný soubor");
    constexpr std::size_t kLimit = kMaxCertificateFileSize;
    const std::string tooLarge = "soubor certifikátu " + path + " je větší než " + std::to_string(kLimit / 1024) +
                                 " KiB, certifikát PKCS#12 to není";
    if (static_cast<unsigned long long>(st.st_size) > kLimit)
        throw CertificateError(tooLarge);
    // The file may grow while it is read: one byte over the limit tells.
    std::vector<unsigned char> bytes(kLimit + 1);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CertificateError("soubor certifikátu " + path + " nelze přečíst: " + std::strerror(errno));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > kLimit)
        throw CertificateError(tooLarge);
    bytes.resize(done);
    return bytes;
}

}  // namespace

void ensureOpenSslProviders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading any provider explicitly stops OpenSSL from loading the
        // default one by itself, so both are named.
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");  // may be missing; RC2 files then fail clearly
        ERR_clear_error();
    });
}

Credentials Credentials::load(const std::string &path, const std::string &password)
{
    ensureOpenSslProviders();
    if (path.empty())
        throw CertificateError("soubor certifikátu není zadán");

    const std::vector<unsigned char> bytes = readCertificateFile(path);

    const unsigned char *p = bytes.data();
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())),
                                                        &PKCS12_free);
    if (!p12) {
        ERR_clear_error();
        throw CertificateError("soubor " + path + " není certifikát PKCS#12");
    }

    const int passLen = static_cast<int>(password.size());
    if (!PKCS12_verify_mac(p12.get(), password.c_str(), passLen) &&
        !(password.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0))) {
        ERR_clear_error();
        throw CertificateError("chybné heslo certifikátu " + path);
    }

    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    if (!PKCS12_parse(p12.get(), password.c_str(), &key, &cert, nullptr)) {
        const std::string why = lastOpenSslError();
        throw CertificateError("certifikát " + path + " nelze přečíst" + (why.empty() ? "" : ": " + why));
    }
    Credentials c;
    c.key_.reset(key, &EVP_PKEY_free);
    c.cert_.reset(cert, &X509_free);
    if (!key || !cert)
        throw CertificateError("soubor " + path + " neobsahuje soukromý klíč s certifikátem");
    if (!EVP_PKEY_is_a(key, "RSA"))
        throw CertificateError("klíč v souboru " + path + " není klíč RSA");

    unsigned char *der = nullptr;
    const int derLen = i2d_X509(cert, &der);
    if (derLen <= 0)
        throw CertificateError("certifikát " + path + " nelze převést do DER");
    c.certBase64_ = base64(der, derLen);
    OPENSSL_free(der);
    return c;
}

}  // namespace regclient
