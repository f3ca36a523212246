/*
 * Answers sale messages: it parses the SOAP request, picks a fault if one is asked for, runs the
 * checks in a fixed order and builds a confirmation or a refusal as XML text. handle is the entry
 * point; it calls answer for the content and then sign, which may spoil the signed text on
 * purpose. The constructor loads schema, signing identity and log once. Connection threads then
 * share one Service, so per-request state lives in local variables and the log has its own mutex.
 */
#include "service.h"

#include "schema.h"
#include "wssecurity.h"
#include "xmlnodes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <regex>
#include <stdexcept>
#include <vector>

namespace eetsim {

namespace {

// envelope spells out the same namespace in its text; the two must stay equal for requests and
// answers to match.
constexpr const char *kEet = "http://fs.mfcr.cz/eet/schema/v3";

// The order is that of log columns 4 to 16 described in usage(); inserting or moving a name shifts
// the columns for every reader of the log.
constexpr std::array<const char *, 13> kAmountAttributes{
    "zakl_nepodl_dph", "zakl_dan1",    "dan1",         "zakl_dan2",        "dan2",     "zakl_dan3", "dan3", "cest_sluz",
    "pouzit_zboz1",    "pouzit_zboz2", "pouzit_zboz3", "urceno_cerp_zuct", "cerp_zuct"};

// A missing node and a missing attribute both give an empty string, so values can be read before
// the message is known to be complete. libxml2 returns an allocated copy, which is freed here.
std::string prop(xmlNodePtr n, const char *name)
{
    if (!n)
        return {};
    xmlChar *v = xmlGetNoNsProp(n, X(name));
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

std::string text(xmlNodePtr n)
{
    if (!n)
        return {};
    xmlChar *v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

// Works character by character, so the ampersands it adds are not escaped again: "a<b" becomes
// "a&lt;b".
std::string escape(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Returns an empty vector for empty or undecodable input, which the caller refuses like a wrong
// BKP. Blanks and line breaks go first, because folded text would fail the test for a multiple of
// four.
std::vector<unsigned char> fromBase64(const std::string &in)
{
    std::string clean;
    for (const char c : in)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t')
            clean += c;
    if (clean.empty() || clean.size() % 4 != 0)
        return {};
    std::vector<unsigned char> out(clean.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0)
        return {};
    std::size_t len = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts padding as zero bytes. "QUI=" decodes to 3 bytes, and the one "="
    // cuts that to the 2 real ones, "AB"; leftover zeros would change the hash and break the
    // signature check.
    if (clean.back() == '=')
        --len;
    if (clean[clean.size() - 2] == '=')
        --len;
    out.resize(len);
    return out;
}

// SHA-1 gives 20 bytes; a hyphen before bytes 4, 8, 12 and 16 makes five groups of 8 uppercase hex
// digits, 44 characters in all.
std::string bkpOf(const std::vector<unsigned char> &bytes)
{
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(bytes.data(), bytes.size(), d);
    std::string out;
    char buf[3];
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) {
        if (i > 0 && i % 4 == 0)
            out += '-';
        std::snprintf(buf, sizeof buf, "%02X", d[i]);
        out += buf;
    }
    return out;
}

std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Checks an SHA-256 signature with the certificate's public key. EVP_DigestVerify gives 0 for a
// mismatch and may give a negative value for an error, hence the comparison with 1. The key is
// borrowed from the certificate and must not be freed.
bool pkpVerifies(X509 *cert, const std::string &plaintext, const std::vector<unsigned char> &signature)
{
    EVP_PKEY *key = X509_get0_pubkey(cert);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
           EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char *>(plaintext.data()), plaintext.size()) == 1;
}

// The zeroed buffer makes a certificate without a common name yield an empty string; longer names
// are cut at 255 bytes.
std::string commonName(X509 *cert)
{
    char buf[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf);
    return buf;
}

// Filled before the checks run, so that refusals can also echo the identifiers and name the
// receipt in the summary.
struct Request {
    std::string uuid, bkp, poradCis;
};

// Echo only values of the answer schema's form.
std::string header(const Request &r, const char *timeAttribute, const std::string &time)
{
    // Compiled once, on first use. regex_match needs the whole string to fit, so what passes is
    // only hex digits and hyphens and goes into the attribute without escaping; a value that does
    // not fit is left out.
    static const std::regex uuidForm(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-5][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}");
    static const std::regex bkpForm("[0-9a-fA-F]{8}(-[0-9a-fA-F]{8}){4}");
    std::string h = "<eet:Hlavicka";
    if (std::regex_match(r.uuid, uuidForm))
        h += " uuid_zpravy=\"" + r.uuid + "\"";
    if (std::regex_match(r.bkp, bkpForm))
        h += " bkp=\"" + r.bkp + "\"";
    h += std::string(" ") + timeAttribute + "=\"" + time + "\"/>";
    return h;
}

// The content is inserted as it is, so callers have to escape their text first. The eet prefix
// used by header, warnings and refuse is declared here. The Id on the Body gives a signature
// something to refer to.
std::string envelope(const std::string &odpovedContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soapenv:Header/><soapenv:Body xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-utility-1.0.xsd\" wsu:Id=\"" +
           std::string(kAnswerBodyId) +
           "\">"
           "<eet:Odpoved xmlns:eet=\"http://fs.mfcr.cz/eet/schema/v3\">" +
           odpovedContent + "</eet:Odpoved></soapenv:Body></soapenv:Envelope>";
}

std::string warnings(const std::vector<std::pair<int, std::string>> &list)
{
    std::string out;
    for (const auto &[kod, t] : list)
        out += "<eet:Varovani kod_varov=\"" + std::to_string(kod) + "\">" + escape(t) + "</eet:Varovani>";
    return out;
}

// A refusal is an ordinary answer with a Chyba element, not an HTTP error. Warnings are passed
// only for verification mode, the one refusal reached after they are collected.
Reply refuse(const Request &r, int kod, const std::string &message,
             const std::vector<std::pair<int, std::string>> &warn = {})
{
    Reply reply;
    reply.body = envelope(header(r, "dat_odmit", nowWithOffset()) + "<eet:Chyba kod=\"" + std::to_string(kod) +
                          "\" test=\"true\">" + escape(message) + "</eet:Chyba>" + warnings(warn));
    reply.summary = "kod " + std::to_string(kod) + " " + r.poradCis;
    return reply;
}

// libxml2 calls this for each schema error, with `ctx` being the string set up in Service::answer.
// Only the first message is kept, and its trailing line breaks are cut because it ends up inside
// the answer's text.
void collectSchemaError(void *ctx, xmlErrorPtr error)
{
    auto *first = static_cast<std::string *>(ctx);
    if (first->empty() && error && error->message) {
        *first = error->message;
        while (!first->empty() && first->back() == '\n')
            first->pop_back();
    }
}

}  // namespace

// Formats 16 random bytes as a version 4 UUID and adds a 17th as a suffix, always 39 characters.
// The masks set version and variant: 0xab in byte 6 becomes 0x4b, 0xff in byte 8 becomes 0xbf.
// Service::sign relies on the fixed length.
std::string newFik()
{
    unsigned char b[17];
    RAND_bytes(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char out[48];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x-%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15],
                  b[16]);
    return out;
}

std::string nowWithOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const long off = t.tm_gmtoff;
    // The sign is printed separately, so hours and minutes need the absolute value: an offset of
    // -12600 seconds gives 12600 / 3600 = 3 and 1800 / 60 = 30, printed as -03:30.
    const long a = off < 0 ? -off : off;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, off < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
    return buf;
}

// Throws when schema or log cannot be opened; main catches that, so a bad setup ends the program
// before it listens.
Service::Service(const Options &options) : options_(options)
{
    if (options_.schema) {
        const std::string_view builtIn = builtInSchema();
        xmlSchemaParserCtxtPtr pc = options_.schemaFile.empty()
                                        ? xmlSchemaNewMemParserCtxt(builtIn.data(), static_cast<int>(builtIn.size()))
                                        : xmlSchemaNewParserCtxt(options_.schemaFile.c_str());
        schema_ = pc ? xmlSchemaParse(pc) : nullptr;
        xmlSchemaFreeParserCtxt(pc);
        if (!schema_)
            throw std::runtime_error("cannot read the schema " +
                                     (options_.schemaFile.empty() ? std::string("built in") : options_.schemaFile));
    }
    // In Unsigned mode no identity is loaded, and the missing key is what makes handle skip
    // signing.
    if (options_.answers == Answers::Foreign)
        signer_ = makeForeignIdentity();
    else if (options_.answers != Answers::Unsigned)
        signer_ = loadSigningIdentity(options_.signCert, options_.signKey);
    if (!options_.logFile.empty()) {
        // Append mode keeps the sales of earlier runs.
        log_.open(options_.logFile, std::ios::app);
        if (!log_)
            throw std::runtime_error("cannot open the log " + options_.logFile);
    }
}

Service::~Service()
{
    if (schema_)
        xmlSchemaFree(schema_);
}

// The unlocked is_open test is enough because the log is opened only in the constructor. The lock
// keeps lines from parallel connections whole, and the flush lets a test read a sale right away.
void Service::logSale(const std::string &line)
{
    if (!log_.is_open())
        return;
    std::lock_guard lock(logMutex_);
    log_ << line << '\n';
    log_.flush();
}

// Refusals are signed like confirmations; replies of the Http500 and Drop kinds pass through
// unsigned.
Reply Service::handle(std::string_view requestBody)
{
    Reply reply = answer(requestBody);
    if (reply.kind == Reply::Kind::Answer && signer_.key)
        reply.body = sign(reply.body);
    return reply;
}

std::string Service::sign(const std::string &envelope) const
{
    std::string signedAnswer = signAnswer(envelope, signer_);
    if (options_.answers != Answers::Tampered)
        return signedAnswer;
    // Changed after signing: the FIK of a confirmation, else the error text.
    const std::string fikAttribute = "fik=\"";
    // The new FIK has the same length as the old one, so the replacement ends exactly at the
    // closing quote. The XML stays well formed and only the signed content differs.
    if (const auto at = signedAnswer.find(fikAttribute); at != std::string::npos) {
        const std::string other = newFik();
        signedAnswer.replace(at + fikAttribute.size(), other.size(), other);
    } else if (const auto end = signedAnswer.find("</eet:Chyba>"); end != std::string::npos) {
        signedAnswer.insert(end, "!");
    }
    return signedAnswer;
}

// The first failing check decides the answer, so the order of the blocks is part of the behaviour
// and matches the list in usage(). The node pointers belong to `doc` and are valid only until this
// method returns.
Reply Service::answer(std::string_view requestBody)
{
    Request r;
    // Parsing has to come before the choice of a fault, which needs the receipt number; malformed
    // XML therefore gets kod 2 in every fault mode. NONET forbids network access, and the other
    // flags keep parser messages off standard error.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(requestBody.data(), static_cast<int>(requestBody.size()), "request.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc)
        return refuse(r, 2, "Chybne XML kodovani zpravy");

    const xmlNodePtr root = xmlDocGetRootElement(doc.get());
    const xmlNodePtr body = is(root, kSoap, "Envelope") ? child(root, kSoap, "Body") : nullptr;
    const xmlNodePtr trzba = child(body, kEet, "Trzba");
    const xmlNodePtr hlavicka = child(trzba, kEet, "Hlavicka");
    const xmlNodePtr data = child(trzba, kEet, "Data");
    const xmlNodePtr kody = child(trzba, kEet, "KontrolniKody");
    r.uuid = prop(hlavicka, "uuid_zpravy");
    r.bkp = text(child(kody, kEet, "bkp"));
    r.poradCis = prop(data, "porad_cis");

    Fault fault = options_.fault;
    // The command line wins over the receipt number. Among markers the first test wins: a number
    // with both DROP and DELAY is delayed, not dropped.
    if (fault == Fault::None) {
        if (r.poradCis.find("DELAY") != std::string::npos)
            fault = Fault::Delay;
        else if (r.poradCis.find("HTTP500") != std::string::npos)
            fault = Fault::Http500;
        else if (r.poradCis.find("DROP") != std::string::npos)
            fault = Fault::Drop;
        else if (r.poradCis.find("TEMP") != std::string::npos)
            fault = Fault::Temp;
    }
    // These three faults return before any check, so invalid messages get them too and nothing is
    // logged.
    switch (fault) {
    case Fault::Http500: {
        Reply reply;
        reply.kind = Reply::Kind::Http500;
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                     "<soapenv:Body><soapenv:Fault><faultcode>soapenv:Server</faultcode>"
                     "<faultstring>Internal error</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
        reply.summary = "HTTP 500 " + r.poradCis;
        return reply;
    }
    case Fault::Drop: {
        Reply reply;
        reply.kind = Reply::Kind::Drop;
        reply.summary = "drop " + r.poradCis;
        return reply;
    }
    case Fault::Temp:
        return refuse(r, -1, "Docasna technicka chyba zpracovani - odeslete prosim datovou zpravu pozdeji");
    case Fault::Delay:
    case Fault::None: break;
    }
    const int delay = fault == Fault::Delay ? options_.delayMs : 0;
    // Wraps each later return, so refusals wait as long as confirmations do. The waiting itself is
    // done by Server::serve.
    auto delayed = [delay](Reply reply) {
        reply.delayMs = delay;
        return reply;
    };

    // Checked even with --no-schema, because the steps below need these four elements.
    if (!trzba || !hlavicka || !data || !kody)
        return delayed(refuse(r, 3, "Datova zprava evidovane trzby nebyla ve shode s XML schematem"));
    if (schema_) {
        // A validation context holds the state of one run, so each request makes its own, while
        // the parsed schema is shared. Only the Trzba element is validated, as the schema
        // describes the message and not the SOAP envelope.
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema_);
        std::string first;
        xmlSchemaSetValidStructuredErrors(vc, &collectSchemaError, &first);
        const int rc = xmlSchemaValidateOneElement(vc, trzba);
        xmlSchemaFreeValidCtxt(vc);
        if (rc != 0)
            return delayed(refuse(r, 3, "Datova zprava evidovane trzby nebyla ve shode s XML schematem: " + first));
    }

    std::string why;
    // The certificate found here is the one that the DIC and PKP checks below compare against.
    const std::shared_ptr<X509> cert = verifyWsSecurity(doc.get(), body, why);
    if (!cert)
        return delayed(refuse(r, 4, "Neplatny podpis SOAP zpravy (" + why + ")"));

    const std::vector<unsigned char> pkp = fromBase64(text(child(kody, kEet, "pkp")));
    // The computed code is uppercase, so the received one is raised to match. Text that is not
    // valid base64 arrives here as an empty PKP.
    if (pkp.empty() || bkpOf(pkp) != upper(r.bkp))
        return delayed(refuse(r, 5, "Neplatny kontrolni bezpecnostni kod poplatnika (BKP)"));

    // From here on a mismatch adds a warning but does not refuse the sale; the list goes into the
    // confirmation or the verification answer.
    std::vector<std::pair<int, std::string>> warn;
    const std::string dic = prop(data, "dic_popl");
    if (dic != commonName(cert.get()))
        warn.emplace_back(1, "DIC poplatnika v datove zprave se neshoduje s DIC v certifikatu");
    // The six values must be joined in this order and exactly as sent. An amount of "100.00"
    // rewritten as "100.0" would give another hash, and the signature would no longer match.
    const std::string plaintext = dic + "|" + prop(data, "id_provoz") + "|" + prop(data, "id_pokl") + "|" + r.poradCis +
                                  "|" + prop(data, "dat_trzby") + "|" + prop(data, "celk_trzba");
    if (!pkpVerifies(cert.get(), plaintext, pkp))
        warn.emplace_back(3, "Podpisovy kod poplatnika (PKP) nebyl vypocten spravne");

    const std::string overeni = prop(hlavicka, "overeni");
    // Both spellings are valid for an XML Schema boolean. Returning here, before a FIK is made and
    // the sale is logged, is what keeps a verification message from being registered.
    if (overeni == "true" || overeni == "1")
        return delayed(refuse(r, 0, "Datovou zpravu evidovane trzby v overovacim modu se podarilo zpracovat", warn));

    const std::string fik = newFik();
    const std::string received = nowWithOffset();
    // A missing attribute adds an empty string between two tabs, so the line always has 3 + 13 +
    // 10 = 26 fields.
    std::string line = fik + "\t" + r.poradCis + "\t" + prop(data, "celk_trzba");
    for (const char *a : kAmountAttributes)
        line += "\t" + prop(data, a);
    line += "\t" + text(child(kody, kEet, "pkp")) + "\t" + r.bkp + "\t" + dic + "\t" + prop(data, "id_provoz") + "\t" +
            prop(data, "id_pokl") + "\t" + prop(data, "dat_trzby") + "\t" + prop(hlavicka, "dat_odesl") + "\t" +
            prop(hlavicka, "prvni_zaslani") + "\t" + prop(data, "rezim") + "\t" + r.uuid;
    // Logged before the answer is delayed or sent, so a sale whose client gave up waiting is still
    // in the log.
    logSale(line);

    Reply reply;
    reply.body = envelope(header(r, "dat_prij", received) + "<eet:Potvrzeni fik=\"" + fik + "\" test=\"true\"/>" +
                          warnings(warn));
    reply.summary = "accepted " + r.poradCis + " " + fik;
    return delayed(std::move(reply));
}

}  // namespace eetsim
