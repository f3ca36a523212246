#pragma once
// Reading the service's Odpoved.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace regclient {

struct Answer {
    bool readable = false;   // an Odpoved was found
    std::string problem;     // why not, when not readable
    std::string fik;         // from Potvrzeni
    std::string datPrijeti;  // Hlavicka dat_prij
    std::string bkp;         // Hlavicka bkp, echoed by the service
    std::optional<int> kod;  // from Chyba
    std::string chybaText;
    std::vector<std::pair<int, std::string>> varovani;
};

Answer parseAnswer(std::string_view body);

}  // namespace regclient
