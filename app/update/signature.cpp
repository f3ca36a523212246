#include "signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace update {

namespace {

constexpr qint64 kMaxSignatureBytes = 16 * 1024;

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
    ERR_clear_error();
    if (!pkey) {
        error_ = QStringLiteral("Veřejný klíč výrobce %1 nelze načíst.").arg(native(pemFile));
        return;
    }
    auto key = std::make_unique<Key>();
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
    MdCtx digestCtx(EVP_MD_CTX_new());
    bool ok = verifyCtx && digestCtx &&
              EVP_DigestVerifyInit(verifyCtx.get(), nullptr, EVP_sha256(), nullptr, key_->pkey) == 1 &&
              EVP_DigestInit_ex(digestCtx.get(), EVP_sha256(), nullptr) == 1;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const qint64 n = data.read(chunk.data(), chunk.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ok = EVP_DigestVerifyUpdate(verifyCtx.get(), chunk.constData(), size_t(n)) == 1 &&
             EVP_DigestUpdate(digestCtx.get(), chunk.constData(), size_t(n)) == 1;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    ok = ok && EVP_DigestFinal_ex(digestCtx.get(), md, &mdLength) == 1 &&
         EVP_DigestVerifyFinal(verifyCtx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                               size_t(signature.size())) == 1;
    ERR_clear_error();
    if (!ok) {
        v.message = QStringLiteral("Podpis souboru %1 neodpovídá klíči výrobce; soubor se nespustí.")
                        .arg(QFileInfo(file).fileName());
        return v;
    }
    v.ok = true;
    v.digest = QByteArray(reinterpret_cast<const char *>(md), int(mdLength));
    v.message = QStringLiteral("Podpis souboru %1 ověřen klíčem výrobce.").arg(QFileInfo(file).fileName());
    return v;
}

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return {};
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), chunk.constData(), size_t(n)) != 1)
            return {};
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &mdLength) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(md), int(mdLength));
}

}  // namespace update
