// The installer's proof of origin: an RSA signature over its SHA-256 digest,
// made with the maker's private key as
//   openssl dgst -sha256 -sign maker-key.pem -out setuptilo.exe.sig setuptilo.exe
// and checked against the maker's public key.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace update {

// A signature is a few hundred bytes; a larger file is not one.
inline constexpr qint64 kMaxSignatureBytes = 16 * 1024;

struct Verification {
    bool ok = false;
    QString message;    // what the check found, for the log
    QByteArray digest;  // SHA-256 of the file that was checked
    QByteArray head;    // its first kHeadBytes, read in the same pass as the proof
};

// How much of a verified file is kept for reading its header: what is read
// there is what the signature covered, not a later state of the file.
inline constexpr qint64 kHeadBytes = 4096;

class MakerKey {
public:
    // Reads an RSA public key in PEM; error() says why when it could not.
    explicit MakerKey(const QString &pemFile);
    ~MakerKey();
    MakerKey(const MakerKey &) = delete;
    MakerKey &operator=(const MakerKey &) = delete;

    bool valid() const { return key_ != nullptr; }
    QString error() const { return error_; }

    Verification verify(const QString &file, const QString &signatureFile) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
    QString error_;
};

// SHA-256 of a file; empty when it cannot be read.
QByteArray fileDigest(const QString &path);

}  // namespace update
