/*
 * Runs shell commands, reads and writes files in test folders, and inspects XML with libxml2.
 * findElement() returns a node that still belongs to its document, and attributes(), content() and
 * schemaErrors() take such a node, so the Doc must live as long as the node is used.
 * schemaErrors() shares one parsed schema across the whole process.
 */
#pragma once
// Small helpers of the regclient tests: temporary folders, the openssl
// command line as an independent reference, files.

#include "support/eetsim.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace testutil {

inline const std::string kPlaygroundPassword = testcerts::kPassword;

class TempDir : public testsupport::TempFolder {
public:
    TempDir() : TempFolder("regclient-test") {}
};

// Runs a shell command; returns its standard output, throws when it fails.
inline std::string run(const std::string &command)
{
    // The parentheses make the redirection cover a compound command: for "a; b" the errors of both
    // are dropped, not just those of b.
    FILE *p = ::popen(("(" + command + ") 2>/dev/null").c_str(), "r");
    if (!p)
        throw std::runtime_error("cannot run " + command);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // Nonzero covers a failing exit code, death by a signal and a failed pclose() alike.
    if (::pclose(p) != 0)
        throw std::runtime_error("command failed: " + command);
    return out;
}

// A file that cannot be opened gives an empty string, where testsupport::readFile() throws.
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::string &path, const std::string &data)
{
    std::ofstream(path, std::ios::binary) << data;
}

// Key and certificate of the test taxpayer as PEM (key.pem, cert.pem), as
// the openssl tool made them before packing them.
inline void extractPlayground(const TempDir &dir)
{
    const auto &made = testcerts::Certificates::get();
    std::filesystem::copy_file(made.keyPem(), dir / "key.pem", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(made.certPem(), dir / "cert.pem", std::filesystem::copy_options::overwrite_existing);
}

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Searches n, its later siblings and their descendants in document order; null when nothing
// matches.
inline xmlNodePtr findElement(xmlNodePtr n, const char *ns, const char *name)
{
    for (; n; n = n->next) {
        // An element in no namespace has a null ns, so that is tested before href.
        if (n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns) &&
            xmlStrEqual(n->name, BAD_CAST name))
            return n;
        if (xmlNodePtr f = findElement(n->children, ns, name))
            return f;
    }
    return nullptr;
}

inline std::map<std::string, std::string> attributes(xmlNodePtr n)
{
    std::map<std::string, std::string> m;
    // A null node gives an empty map. Keys are local names, so of two attributes differing only in
    // namespace the later one wins.
    for (xmlAttrPtr a = n ? n->properties : nullptr; a; a = a->next) {
        // libxml2 returns an allocated copy, or null for an empty value.
        xmlChar *v = xmlNodeListGetString(n->doc, a->children, 1);
        m[reinterpret_cast<const char *>(a->name)] = v ? reinterpret_cast<const char *>(v) : "";
        xmlFree(v);
    }
    return m;
}

inline std::string content(xmlNodePtr n)
{
    xmlChar *v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

// Validates an element (Trzba, Odpoved) against the project's schema; returns the
// first schema error, empty when valid.
inline std::string schemaErrors(xmlNodePtr element)
{
    // Parsed on the first call and kept; a failed parse is kept too, so later calls report it
    // again.
    static xmlSchemaPtr schema = [] {
        xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(eetsim_test::schemaFile().c_str());
        xmlSchemaPtr s = xmlSchemaParse(pc);
        xmlSchemaFreeParserCtxt(pc);
        return s;
    }();
    if (!schema)
        return "schema not readable";
    std::string first;
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        vc,
        [](void *ctx, xmlErrorPtr e) {
            // Called once per error; the empty check keeps the first message.
            auto *f = static_cast<std::string *>(ctx);
            if (f->empty())
                *f = e->message ? e->message : "error";
        },
        &first);
    const int rc = xmlSchemaValidateOneElement(vc, element);
    xmlSchemaFreeValidCtxt(vc);
    // The return code decides; "invalid" stands in when validation fails without a message.
    return rc == 0 ? std::string() : first.empty() ? "invalid" : first;
}

}  // namespace testutil
