/*
 * Computes the two codes that identify a sale. The caller joins the fields with pkpPlaintext and
 * passes the text to computeCodes, which signs it, encodes the signature as the PKP and has bkpOf
 * hash the same raw bytes for the BKP.
 */
#include "regclient/codes.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace regclient {

std::string pkpPlaintext(std::string_view dic, std::string_view idProvoz, std::string_view idPokl,
                         std::string_view poradCis, std::string_view datTrzby, std::string_view celkTrzba)
{
    std::string s;
    // The 5 is for the separators: six fields, with no '|' after the last.
    s.reserve(dic.size() + idProvoz.size() + idPokl.size() + poradCis.size() + datTrzby.size() + celkTrzba.size() + 5);
    for (std::string_view part : {dic, idProvoz, idPokl, poradCis, datTrzby}) {
        s += part;
        s += '|';
    }
    s += celkTrzba;
    return s;
}

std::string bkpOf(const unsigned char *signature, std::size_t length)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(signature, length, digest);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(44);
    for (std::size_t i = 0; i < SHA_DIGEST_LENGTH; ++i) {
        // The dash goes before bytes 4, 8, 12 and 16: 40 digits and 4 dashes make the 44
        // characters reserved.
        if (i > 0 && i % 4 == 0)
            out += '-';
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

SecurityCodes computeCodes(EVP_PKEY *key, std::string_view plaintext)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // RSA defaults to PKCS#1 v1.5 padding, which is what the PKP is.
    std::size_t sigLen = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &sigLen, reinterpret_cast<const unsigned char *>(plaintext.data()),
                       plaintext.size()) != 1)
        throw std::runtime_error("podpis PKP nelze vytvořit");
    // The call above, with a null buffer, only asked for the largest size; the next one signs and
    // sets the real length.
    std::vector<unsigned char> sig(sigLen);
    if (EVP_DigestSign(ctx.get(), sig.data(), &sigLen, reinterpret_cast<const unsigned char *>(plaintext.data()),
                       plaintext.size()) != 1)
        throw std::runtime_error("podpis PKP nelze vytvořit");
    sig.resize(sigLen);

    SecurityCodes codes;
    // A signature of 256 bytes gives 4 * 86 = 344 characters; the extra one holds the NUL that
    // EVP_EncodeBlock writes, and the resize below drops it.
    codes.pkp.resize(4 * ((sigLen + 2) / 3) + 1);
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(codes.pkp.data()), sig.data(), static_cast<int>(sigLen));
    codes.pkp.resize(static_cast<std::size_t>(n));
    codes.bkp = bkpOf(sig.data(), sig.size());
    return codes;
}

}  // namespace regclient
