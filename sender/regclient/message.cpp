/*
 * Builds the sale as XML text by concatenation, in two layers: buildTrzba writes the business
 * element, buildEnvelope wraps it in SOAP with a signature still to be filled in. The security
 * codes must exist first, since buildTrzba embeds them. Sale's strings pass through attr and so
 * through xmlEscape, while the codes, the certificate and the inner XML go in as they are.
 */
#include "regclient/message.h"

namespace regclient {

// Goes through the text once, so an ampersand it writes is not escaped again, but text escaped
// beforehand comes out escaped twice. Bytes of multi-byte UTF-8 characters reach the default
// branch and stay untouched.
std::string xmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // A parser turns a literal line break or tab in an attribute value into a blank; written
        // as character references they survive the parsing in signEnvelope.
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

void attr(std::string &out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += xmlEscape(value);
    out += '"';
}

}  // namespace

// Takes the same strings buildTrzba writes as attributes, so a Sale changed between the two calls
// would carry codes that no longer match its data.
std::string pkpPlaintext(const Sale &sale)
{
    return pkpPlaintext(sale.dic, sale.idProvoz, sale.idPokl, sale.poradCis, sale.datTrzby, sale.celkTrzba);
}

std::string buildTrzba(const Sale &sale, const SecurityCodes &codes)
{
    std::string x;
    x.reserve(1500);
    x += "<Trzba xmlns=\"";
    x += kEetNs;
    x += "\"><Hlavicka";
    attr(x, "uuid_zpravy", sale.uuid);
    attr(x, "dat_odesl", sale.datOdesl);
    attr(x, "prvni_zaslani", sale.prvniZaslani ? "true" : "false");
    attr(x, "overeni", sale.overeni ? "true" : "false");
    x += "/><Data";
    attr(x, "dic_popl", sale.dic);
    attr(x, "id_provoz", sale.idProvoz);
    attr(x, "id_pokl", sale.idPokl);
    attr(x, "porad_cis", sale.poradCis);
    attr(x, "dat_trzby", sale.datTrzby);
    attr(x, "celk_trzba", sale.celkTrzba);
    for (const auto &[name, value] : sale.amounts)
        attr(x, name, value);
    // Any value other than 1 is sent as 0.
    attr(x, "rezim", sale.rezim == 1 ? "1" : "0");
    x += "/><KontrolniKody><pkp digest=\"SHA256\" cipher=\"RSA2048\" encoding=\"base64\">";
    x += codes.pkp;
    x += "</pkp><bkp digest=\"SHA1\" encoding=\"base16\">";
    x += codes.bkp;
    x += "</bkp></KontrolniKody></Trzba>";
    return x;
}

// The references go by name: "#id-body" must match the wsu:Id of the Body, and "#X509-cert" that
// of the token. DigestValue and SignatureValue stay empty until signEnvelope fills them in.
std::string buildEnvelope(std::string_view trzbaXml, std::string_view certificateBase64)
{
    std::string x;
    x.reserve(trzbaXml.size() + certificateBase64.size() + 2500);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<soap:Envelope xmlns:soap=\"";
    x += kSoapNs;
    x += "\"><soap:Header><wsse:Security xmlns:wsse=\"";
    x += kWsseNs;
    x += "\" xmlns:wsu=\"";
    x += kWsuNs;
    x += "\" soap:mustUnderstand=\"1\">"
         "<wsse:BinarySecurityToken"
         " EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-soap-message-security-1.0#Base64Binary\""
         " ValueType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-x509-token-profile-1.0#X509v3\""
         " wsu:Id=\"X509-cert\">";
    x += certificateBase64;
    x += "</wsse:BinarySecurityToken>"
         "<ds:Signature xmlns:ds=\"";
    x += kDsNs;
    x += "\" Id=\"SIG-1\"><ds:SignedInfo>"
         "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>"
         "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
         "<ds:Reference URI=\"#id-body\"><ds:Transforms>"
         "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>"
         "</ds:Transforms>"
         "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
         "<ds:DigestValue></ds:DigestValue></ds:Reference></ds:SignedInfo>"
         "<ds:SignatureValue></ds:SignatureValue>"
         "<ds:KeyInfo Id=\"KI-1\"><wsse:SecurityTokenReference wsu:Id=\"STR-1\">"
         "<wsse:Reference URI=\"#X509-cert\""
         " ValueType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-x509-token-profile-1.0#X509v3\"/>"
         "</wsse:SecurityTokenReference></ds:KeyInfo></ds:Signature>"
         "</wsse:Security></soap:Header>"
         "<soap:Body xmlns:wsu=\"";
    // The wsu prefix is declared again because the declaration on the Security element does not
    // reach the Body, whose wsu:Id needs it.
    x += kWsuNs;
    x += "\" wsu:Id=\"id-body\">";
    x += trzbaXml;
    x += "</soap:Body></soap:Envelope>";
    return x;
}

}  // namespace regclient
