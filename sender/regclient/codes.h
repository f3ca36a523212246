#pragma once
// The taxpayer's security codes: PKP (signature code) and BKP (security code).

#include <openssl/types.h>

#include <string>
#include <string_view>

namespace regclient {

struct SecurityCodes {
    std::string pkp;  // RSA-SHA256 signature of the plaintext, Base64 (344 chars for RSA-2048)
    std::string bkp;  // SHA-1 of the raw signature, upper hex in five groups of eight
};

// dic|id_provoz|id_pokl|porad_cis|dat_trzby|celk_trzba, each as in the message.
std::string pkpPlaintext(std::string_view dic, std::string_view idProvoz, std::string_view idPokl,
                         std::string_view poradCis, std::string_view datTrzby, std::string_view celkTrzba);

// Deterministic for a key and a plaintext. Throws std::runtime_error when
// the key cannot sign.
SecurityCodes computeCodes(EVP_PKEY *key, std::string_view plaintext);

// BKP form of a SHA-1 digest of the given bytes.
std::string bkpOf(const unsigned char *signature, std::size_t length);

}  // namespace regclient
