#pragma once
// Reading the service's Odpoved.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace regclient {

struct Answer {
    bool readable = false;          // an Odpoved was found (in the signed Body when checked)
    bool signatureRefused = false;  // a CA was given and the signature did not verify
    std::string problem;            // why not, when not readable
    std::string fik;                // from Potvrzeni
    std::string datPrijeti;         // Hlavicka dat_prij
    std::string bkp;                // Hlavicka bkp, echoed by the service
    std::string uuid;               // Hlavicka uuid_zpravy, echoed by the service
    std::optional<int> kod;         // from Chyba
    std::string chybaText;
    std::vector<std::pair<int, std::string>> varovani;
};

// With signatureCa (a PEM file of trusted CAs) the answer is read only from
// the Body its verified signature covers; without it, as it comes.
Answer parseAnswer(std::string_view body, const std::string &signatureCa = {});

}  // namespace regclient
