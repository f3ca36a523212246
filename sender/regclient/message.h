#pragma once
// The sale message: the Trzba element and the SOAP envelope around it.

#include "regclient/codes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace regclient {

inline constexpr std::string_view kEetNs = "http://fs.mfcr.cz/eet/schema/v3";
inline constexpr std::string_view kSoapNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kWsseNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr std::string_view kWsuNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
inline constexpr std::string_view kDsNs = "http://www.w3.org/2000/09/xmldsig#";

// Every value in the form it takes in the message.
struct Sale {
    std::string uuid;
    std::string datOdesl;
    bool prvniZaslani = true;
    bool overeni = false;
    std::string dic;
    std::string idProvoz;
    std::string idPokl;
    std::string poradCis;
    std::string datTrzby;
    std::string celkTrzba;
    // Optional amounts: attribute name and value, in the schema's order.
    std::vector<std::pair<std::string, std::string>> amounts;
    int rezim = 0;
};

std::string pkpPlaintext(const Sale &sale);

// <Trzba xmlns="…v3">…</Trzba>
std::string buildTrzba(const Sale &sale, const SecurityCodes &codes);

// The SOAP envelope with the Body holding trzbaXml and a WS-Security header
// with the certificate token and an empty signature template.
std::string buildEnvelope(std::string_view trzbaXml, std::string_view certificateBase64);

// Escapes text for an attribute value or element content.
std::string xmlEscape(std::string_view text);

}  // namespace regclient
