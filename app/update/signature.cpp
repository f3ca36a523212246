/*
 * Checks a file against an RSA signature and takes its SHA-256 digest and first bytes while doing
 * so. The MakerKey constructor either loads a key or keeps an error text, which verify() then
 * reports instead of checking. verify() streams the file once and feeds the same chunks to the
 * signature check, the digest and the head, so all three describe the same bytes. fileDigest()
 * reads a file anew, so that a later state can be compared with the verified digest.
 */
#include "signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>

namespace update {

namespace {

struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

struct MakerKey::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

MakerKey::MakerKey(const QString &pemFile)
{
    if (pemFile.isEmpty()) {
        error_ = QStringLiteral("Není nastaven veřejný klíč výrobce (UpdateKey v sekci LogOn).");
        return;
    }
    const QByteArray name = QFile::encodeName(pemFile);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(name.constData(), "r"));
    EVP_PKEY *pkey = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // The OpenSSL error queue belongs to the thread; entries left here could be taken for the
    // failure of a later TLS call on it.
    ERR_clear_error();
    if (!pkey) {
        error_ = QStringLiteral("Veřejný klíč výrobce %1 nelze načíst.").arg(native(pemFile));
        return;
    }
    auto key = std::make_unique<Key>();
    // The holder owns the key from here on, so the early return for a non-RSA key frees it.
    key->pkey = pkey;
    if (!EVP_PKEY_is_a(pkey, "RSA")) {
        error_ = QStringLiteral("Veřejný klíč výrobce %1 není klíč RSA.").arg(native(pemFile));
        return;
    }
    key_ = std::move(key);
}

MakerKey::~MakerKey() = default;

Verification MakerKey::verify(const QString &file, const QString &signatureFile) const
{
    Verification v;
    if (!key_) {
        v.message = error_;
        return v;
    }
    QFile sig(signatureFile);
    // The size is tested before readAll(), so an oversized file is not loaded into memory.
    if (!sig.open(QIODevice::ReadOnly) || sig.size() > kMaxSignatureBytes) {
        v.message = QStringLiteral("Podpis %1 nelze přečíst.").arg(QFileInfo(signatureFile).fileName());
        return v;
    }
    const QByteArray signature = sig.readAll();
    QFile data(file);
    if (!data.open(QIODevice::ReadOnly)) {
        v.message = QStringLiteral("Soubor %1 nelze přečíst.").arg(QFileInfo(file).fileName());
        return v;
    }
    MdCtx verifyCtx(EVP_MD_CTX_new());
    QCryptographicHash digest(QCryptographicHash::Sha256);
    bool ok = verifyCtx && EVP_DigestVerifyInit(verifyCtx.get(), nullptr, EVP_sha256(), nullptr, key_->pkey) == 1;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const qint64 n = data.read(chunk.data(), chunk.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ok = EVP_DigestVerifyUpdate(verifyCtx.get(), chunk.constData(), size_t(n)) == 1;
        digest.addData(QByteArrayView(chunk.constData(), n));
        // Takes only what is still lacking: a first read of 65536 bytes adds 4096, and later
        // chunks add nothing.
        if (v.head.size() < kHeadBytes)
            v.head += QByteArrayView(chunk.constData(), std::min(n, kHeadBytes - v.head.size()));
    }
    ok = ok && EVP_DigestVerifyFinal(verifyCtx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                     size_t(signature.size())) == 1;
    ERR_clear_error();
    if (!ok) {
        // Bytes that failed the check must not reach the caller as a verified head.
        v.head.clear();
        v.message = QStringLiteral("Podpis souboru %1 neodpovídá klíči výrobce; soubor se nespustí.")
                        .arg(QFileInfo(file).fileName());
        return v;
    }
    v.ok = true;
    v.digest = digest.result();
    v.message = QStringLiteral("Podpis souboru %1 ověřen klíčem výrobce.").arg(QFileInfo(file).fileName());
    return v;
}

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // addData() reads to the end and returns false on a read error, so a partly read file yields
    // no digest.
    if (!f.open(QIODevice::ReadOnly) || !digest.addData(&f))
        return {};
    return digest.result();
}

}  // namespace update
