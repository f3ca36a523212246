/*
 * Parses the service's answer into an Answer whose strings are copies, so nothing in it depends on
 * the XML tree, which is freed on return. Odpoved is searched for in the whole tree when no CA is
 * given, otherwise only among the direct children of the Body that verifyAnswerSignature returns.
 * Its children then fill the fields, and readable is set last, so a caller must check it before
 * relying on the rest.
 */
#include "regclient/response.h"

#include "regclient/answersignature.h"
#include "regclient/message.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <memory>

namespace regclient {

namespace {

struct DocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};

// The namespace is compared by its URI, so the prefix the service chooses does not matter.
// kEetNs.data() ends in a null because it views a string literal.
bool isEet(xmlNodePtr n, const char *name)
{
    return n->type == XML_ELEMENT_NODE && n->ns &&
           xmlStrEqual(n->ns->href, reinterpret_cast<const xmlChar *>(kEetNs.data())) &&
           xmlStrEqual(n->name, reinterpret_cast<const xmlChar *>(name));
}

// Depth first in document order, so the first match wins; a null n gives null.
xmlNodePtr findEet(xmlNodePtr n, const char *name)
{
    for (; n; n = n->next) {
        if (isEet(n, name))
            return n;
        if (n->type == XML_ELEMENT_NODE)
            if (xmlNodePtr found = findEet(n->children, name))
                return found;
    }
    return nullptr;
}

// A missing attribute and an empty one both give "".
std::string attribute(xmlNodePtr n, const char *name)
{
    xmlChar *v = xmlGetNoNsProp(n, reinterpret_cast<const xmlChar *>(name));
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

std::string content(xmlNodePtr n)
{
    xmlChar *v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

// The whole text must be a number: "4" gives 4, while "", "4x" and " 4" give nothing.
std::optional<int> number(const std::string &s)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

}  // namespace

Answer parseAnswer(std::string_view body, const std::string &signatureCa)
{
    Answer a;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), "answer.xml",
                                                       nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        a.problem = "odpověď není XML";
        return a;
    }
    xmlNodePtr odpoved = nullptr;
    if (signatureCa.empty()) {
        odpoved = findEet(xmlDocGetRootElement(doc.get()), "Odpoved");
    } else {
        std::string why;
        const xmlNodePtr signedBody = verifyAnswerSignature(doc.get(), signatureCa, why);
        if (!signedBody) {
            a.signatureRefused = true;
            a.problem = why;
            return a;
        }
        // Nothing outside the signed Body is read.
        for (xmlNodePtr n = signedBody->children; n; n = n->next)
            if (isEet(n, "Odpoved")) {
                // Two candidates would leave it open which one counts, so the answer is refused
                // rather than the first taken.
                if (odpoved) {
                    a.problem = "podepsané tělo odpovědi obsahuje víc elementů Odpoved";
                    return a;
                }
                odpoved = n;
            }
    }
    if (!odpoved) {
        a.problem = "odpověď neobsahuje element Odpoved";
        return a;
    }
    for (xmlNodePtr n = odpoved->children; n; n = n->next) {
        if (isEet(n, "Hlavicka")) {
            a.datPrijeti = attribute(n, "dat_prij");
            a.bkp = attribute(n, "bkp");
            a.uuid = attribute(n, "uuid_zpravy");
        } else if (isEet(n, "Potvrzeni")) {
            a.fik = attribute(n, "fik");
        } else if (isEet(n, "Chyba")) {
            a.kod = number(attribute(n, "kod"));
            // Tests for a missing value, not for zero: kod 0 is a code like the others and stays
            // in a.kod.
            if (!a.kod) {
                a.problem = "chybový kód odpovědi není číslo";
                return a;
            }
            a.chybaText = content(n);
        } else if (isEet(n, "Varovani")) {
            // A warning whose code is not a number is kept with code 0, so its text is not lost.
            a.varovani.emplace_back(number(attribute(n, "kod_varov")).value_or(0), content(n));
        }
    }
    // A Potvrzeni with an empty fik counts as no confirmation.
    if (a.fik.empty() && !a.kod) {
        a.problem = "odpověď neobsahuje potvrzení ani chybu";
        return a;
    }
    a.readable = true;
    return a;
}

}  // namespace regclient
