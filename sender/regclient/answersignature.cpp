/*
 * Decides in stages whether the Body of a parsed SOAP answer may be believed. The structure is
 * checked first, then the signature's Reference is tied to the Body node through the document's ID
 * table, then KeyInfo is rebuilt from the token, and last xmlsec does the cryptography in a
 * restricted context. The ID must be registered and KeyInfo filled before xmlsec runs, since it
 * reads both. A failed stage sets why and returns nullptr. The node returned on success belongs to
 * doc and must not outlive it.
 */
#include "regclient/answersignature.h"

#include "regclient/message.h"
#include "regclient/signer.h"

#include <libxml/valid.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keyinfo.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <string_view>
#include <vector>

namespace regclient {

namespace {

// libxml2 reads up to a NUL, which a string_view does not promise: pass views of whole literals or
// std::strings, not a substr.
const xmlChar *x(std::string_view s)
{
    return reinterpret_cast<const xmlChar *>(s.data());
}

// Compares the namespace URI and the local name, so the prefix an answer chooses does not matter;
// an element without a namespace does not match.
bool is(xmlNodePtr n, std::string_view ns, const char *name)
{
    return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, x(ns)) &&
           xmlStrEqual(n->name, BAD_CAST name);
}

// The one child of that name; nullptr when there is none or more than one,
// so that a second Body or Signature cannot stand in for the first.
xmlNodePtr onlyChild(xmlNodePtr parent, std::string_view ns, const char *name)
{
    xmlNodePtr found = nullptr;
    for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next)
        if (is(n, ns, name)) {
            if (found)
                return nullptr;
            found = n;
        }
    return found;
}

// onlyChild gives nullptr for none and for several alike; the count tells the two apart where they
// need different messages.
int countChildren(xmlNodePtr parent, std::string_view ns, const char *name)
{
    int count = 0;
    for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next)
        count += is(n, ns, name) ? 1 : 0;
    return count;
}

// An absent attribute and an empty one both give an empty string. With a null ns only an attribute
// without a namespace is read.
std::string attribute(xmlNodePtr n, const char *name, const xmlChar *ns)
{
    xmlChar *v = ns ? xmlGetNsProp(n, BAD_CAST name, ns) : xmlGetNoNsProp(n, BAD_CAST name);
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

// Attributes anywhere in the document that could name an element by this
// value: every Id, ID or id, of any namespace (wsu:Id, xml:id, ds Id).
int attributesWithValue(xmlNodePtr node, const std::string &value)
{
    int count = 0;
    // Siblings are taken by the loop and children by recursion, so the stack grows with the depth
    // of the document, not its length.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            if (!xmlStrcasecmp(a->name, BAD_CAST "id")) {
                xmlChar *v = xmlNodeListGetString(node->doc, a->children, 1);
                count += v && value == reinterpret_cast<const char *>(v) ? 1 : 0;
                xmlFree(v);
            }
        }
        count += attributesWithValue(node->children, value);
    }
    return count;
}

// Drops line breaks and indentation, so that the length check in isCertificate counts Base64
// characters only: "AAAA\r\nBBBB" becomes eight characters.
std::string base64Text(xmlNodePtr n)
{
    xmlChar *v = xmlNodeGetContent(n);
    std::string s;
    for (const xmlChar *p = v; p && *p; ++p)
        if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
            s += static_cast<char>(*p);
    xmlFree(v);
    return s;
}

bool isCertificate(const std::string &base64)
{
    if (base64.empty() || base64.size() % 4 != 0)
        return false;
    // Four characters give three bytes. EVP_DecodeBlock counts padding as zero bytes, so eight
    // characters ending in "==" report 6 where 4 are real; d2i_X509 takes its length from the DER
    // itself and is not disturbed by the rest.
    std::vector<unsigned char> der(base64.size() / 4 * 3);
    const int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char *>(base64.data()),
                                  static_cast<int>(base64.size()));
    if (n <= 0)
        return false;
    const unsigned char *p = der.data();
    X509 *cert = d2i_X509(nullptr, &p, n);
    X509_free(cert);
    return cert != nullptr;
}

struct ManagerFree {
    void operator()(xmlSecKeysMngrPtr m) const { xmlSecKeysMngrDestroy(m); }
};
struct DsigCtxFree {
    void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); }
};

}  // namespace

xmlNodePtr verifyAnswerSignature(xmlDocPtr doc, const std::string &caFile, std::string &why)
{
    ensureXmlSec();
    const xmlNodePtr envelope = xmlDocGetRootElement(doc);
    if (!is(envelope, kSoapNs, "Envelope") || countChildren(envelope, kSoapNs, "Body") != 1 ||
        countChildren(envelope, kSoapNs, "Header") > 1) {
        why = "odpověď není obálka SOAP s jedním tělem";
        return nullptr;
    }
    const xmlNodePtr body = onlyChild(envelope, kSoapNs, "Body");
    // An answer without a Header passed the check above: header is then nullptr, onlyChild accepts
    // that, and the answer is reported as unsigned. Two Security elements end the same way.
    const xmlNodePtr header = onlyChild(envelope, kSoapNs, "Header");
    const xmlNodePtr security = onlyChild(header, kWsseNs, "Security");
    if (!security || countChildren(security, kDsNs, "Signature") == 0) {
        why = "odpověď není podepsána";
        return nullptr;
    }
    const xmlNodePtr signature = onlyChild(security, kDsNs, "Signature");
    if (!signature) {
        why = "odpověď nemá právě jeden podpis";
        return nullptr;
    }
    // With several tokens onlyChild gives nullptr, so certificate stays empty and isCertificate
    // refuses it, just as when there is no token.
    const xmlNodePtr token = onlyChild(security, kWsseNs, "BinarySecurityToken");
    const std::string certificate = token ? base64Text(token) : std::string();
    if (!isCertificate(certificate)) {
        why = "odpověď nenese právě jeden certifikát podpisu (BinarySecurityToken)";
        return nullptr;
    }

    // The one Reference must resolve to this Body and to nothing else.
    const std::string bodyId = attribute(body, "Id", x(kWsuNs));
    const xmlNodePtr signedInfo = onlyChild(signature, kDsNs, "SignedInfo");
    const xmlNodePtr reference = onlyChild(signedInfo, kDsNs, "Reference");
    if (bodyId.empty() || !reference || countChildren(signedInfo, kDsNs, "Reference") != 1 ||
        attribute(reference, "URI", nullptr) != "#" + bodyId) {
        why = "podpis nepokrývá právě tělo odpovědi";
        return nullptr;
    }
    // The one match allowed is the Body's own attribute. libxml2 does not treat wsu:Id as an ID by
    // itself, so it is registered here for xmlsec to resolve "#" + bodyId; xmlAddID returns null
    // when the value is registered already, and that is refused too.
    if (attributesWithValue(envelope, bodyId) != 1 ||
        !xmlAddID(nullptr, doc, x(bodyId), xmlHasNsProp(body, BAD_CAST "Id", x(kWsuNs)))) {
        why = "označení těla odpovědi není jedinečné";
        return nullptr;
    }
    // Looks the ID up in the table as a same-document reference would, and insists on this very
    // node.
    const xmlAttrPtr resolved = xmlGetID(doc, x(bodyId));
    if (!resolved || resolved->parent != body) {
        why = "podpis nepokrývá právě tělo odpovědi";
        return nullptr;
    }

    // xmlsec reads no wsse:SecurityTokenReference: the KeyInfo is given the
    // token's certificate as X509Data, which xmlsec checks against the
    // trusted CA of the manager before it takes the key.
    xmlNodePtr keyInfo = xmlSecFindChild(signature, xmlSecNodeKeyInfo, xmlSecDSigNs);
    // Key material that came in the answer is removed, leaving the token's certificate as the only
    // candidate. The signature survives this change: its value is computed over SignedInfo, and
    // the one Reference points at the Body, so KeyInfo is covered by neither.
    if (keyInfo) {
        xmlNodePtr n = keyInfo->children;
        while (n) {
            // Read before the node is freed, as n->next is gone afterwards.
            const xmlNodePtr next = n->next;
            xmlUnlinkNode(n);
            xmlFreeNode(n);
            n = next;
        }
    } else {
        keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    }
    const xmlNodePtr x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    const xmlNodePtr certNode = x509Data ? xmlSecTmplX509DataAddCertificate(x509Data) : nullptr;
    if (!certNode) {
        why = "certifikát podpisu nelze předat knihovně xmlsec";
        return nullptr;
    }
    xmlNodeSetContent(certNode, x(certificate));

    std::unique_ptr<xmlSecKeysMngr, ManagerFree> manager(xmlSecKeysMngrCreate());
    if (!manager || xmlSecOpenSSLAppDefaultKeysMngrInit(manager.get()) < 0) {
        why = "správce klíčů xmlsec nelze vytvořit";
        return nullptr;
    }
    if (xmlSecOpenSSLAppKeysMngrAddCertsFile(manager.get(), caFile.c_str()) < 0) {
        why = "soubor certifikační autority PodpisCA \"" + caFile + "\" nelze načíst";
        return nullptr;
    }
    // Declared after manager, so it is destroyed first: the context uses the manager's keys.
    std::unique_ptr<xmlSecDSigCtx, DsigCtxFree> ctx(xmlSecDSigCtxCreate(manager.get()));
    if (!ctx) {
        why = "kontext ověření podpisu nelze vytvořit";
        return nullptr;
    }
    // Only the algorithms of the protocol, only the certificate as key.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_STOP_ON_INVALID_CERT;
    // An empty list in xmlsec means that everything is allowed; the first entry turns it into a
    // list of the only permitted items. Digest and canonicalization have to be listed along with
    // the signature algorithm, or verification would refuse them.
    if (xmlSecPtrListAdd(&ctx->keyInfoReadCtx.enabledKeyData, BAD_CAST xmlSecKeyDataX509Id) < 0 ||
        xmlSecDSigCtxEnableSignatureTransform(ctx.get(), xmlSecTransformExclC14NId) < 0 ||
        xmlSecDSigCtxEnableSignatureTransform(ctx.get(), xmlSecTransformRsaSha256Id) < 0 ||
        xmlSecDSigCtxEnableReferenceTransform(ctx.get(), xmlSecTransformExclC14NId) < 0 ||
        xmlSecDSigCtxEnableReferenceTransform(ctx.get(), xmlSecTransformSha256Id) < 0) {
        why = "kontext ověření podpisu nelze nastavit";
        return nullptr;
    }
    // A negative result means that processing failed, not that the signature mismatched. Without a
    // signKey xmlsec never obtained a key from the certificate, hence the separate message about
    // the CA.
    if (xmlSecDSigCtxVerify(ctx.get(), signature) < 0) {
        why = ctx->signKey ? "podpis odpovědi nelze zpracovat"
                           : "certifikát podpisu odpovědi nevydala certifikační autorita z PodpisCA";
        return nullptr;
    }
    // A mismatch of digest or signature is no processing error: the call above succeeds and only
    // the status tells.
    if (ctx->status != xmlSecDSigStatusSucceeded) {
        why = "podpis neodpovídá obsahu odpovědi (odpověď byla po podpisu změněna)";
        return nullptr;
    }
    if (xmlSecPtrListGetSize(&ctx->signedInfoReferences) != 1) {
        why = "podpis nepokrývá právě tělo odpovědi";
        return nullptr;
    }
    return body;
}

}  // namespace regclient
