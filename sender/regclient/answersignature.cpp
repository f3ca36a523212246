#include "regclient/answersignature.h"

#include "regclient/message.h"
#include "regclient/signer.h"

#include <libxml/valid.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keyinfo.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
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

struct CertFree {
    void operator()(X509 *c) const { X509_free(c); }
};
struct StoreFree {
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
};

// The certificate of a base64 DER text; nullptr when it is none.
std::unique_ptr<X509, CertFree> decodeCertificate(const std::string &base64)
{
    if (base64.empty() || base64.size() % 4 != 0)
        return nullptr;
    std::vector<unsigned char> der(base64.size() / 4 * 3);
    const int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char *>(base64.data()),
                                  static_cast<int>(base64.size()));
    if (n <= 0)
        return nullptr;
    const unsigned char *p = der.data();
    return std::unique_ptr<X509, CertFree>(d2i_X509(nullptr, &p, n));
}

// The certificates of the PodpisCA file, read once per thread (each sending
// thread has its own client): every answer of a re-send run is checked
// against them, and reading a file of certificates costs more than the check.
X509_STORE *trustedAuthorities(const std::string &caFile)
{
    thread_local std::string loadedFrom;
    thread_local std::unique_ptr<X509_STORE, StoreFree> store;
    if (store && loadedFrom == caFile)
        return store.get();
    store.reset();
    std::unique_ptr<X509_STORE, StoreFree> fresh(X509_STORE_new());
    // Only this file: no default paths of the system are added.
    if (!fresh || caFile.empty() || X509_STORE_load_file(fresh.get(), caFile.c_str()) != 1)
        return nullptr;
    // A firm may name the authority that issues the service's certificates
    // rather than its root: what the file holds is trusted as it stands.
    X509_STORE_set_flags(fresh.get(), X509_V_FLAG_PARTIAL_CHAIN);
    store = std::move(fresh);
    loadedFrom = caFile;
    return store.get();
}

bool chainsTo(X509_STORE *trusted, X509 *cert)
{
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    return ctx && X509_STORE_CTX_init(ctx.get(), trusted, cert, nullptr) == 1 && X509_verify_cert(ctx.get()) == 1;
}

// An xmlsec key of the certificate's public key; nullptr when it has none.
xmlSecKeyPtr keyOf(X509 *cert)
{
    EVP_PKEY *pkey = X509_get_pubkey(cert);
    if (!pkey)
        return nullptr;
    xmlSecKeyDataPtr data = xmlSecOpenSSLEvpKeyAdopt(pkey);
    if (!data) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    if (!key || xmlSecKeySetValue(key, data) < 0) {
        xmlSecKeyDataDestroy(data);
        if (key)
            xmlSecKeyDestroy(key);
        return nullptr;
    }
    return key;
}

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
    const xmlNodePtr token = onlyChild(security, kWsseNs, "BinarySecurityToken");
    const std::unique_ptr<X509, CertFree> signer = decodeCertificate(token ? base64Text(token) : std::string());
    if (!signer) {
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
    if (attributesWithValue(envelope, bodyId) != 1 ||
        !xmlAddID(nullptr, doc, x(bodyId), xmlHasNsProp(body, BAD_CAST "Id", x(kWsuNs)))) {
        why = "označení těla odpovědi není jedinečné";
        return nullptr;
    }
    const xmlAttrPtr resolved = xmlGetID(doc, x(bodyId));
    if (!resolved || resolved->parent != body) {
        why = "podpis nepokrývá právě tělo odpovědi";
        return nullptr;
    }

    // The signer is the token's certificate and it must chain to the
    // certificates of caFile alone: no authority of the system, no key of
    // the document. xmlsec is handed that certificate's key, so it reads no
    // KeyInfo at all.
    X509_STORE *trusted = trustedAuthorities(caFile);
    if (!trusted) {
        why = "soubor certifikační autority PodpisCA \"" + caFile + "\" nelze načíst";
        return nullptr;
    }
    if (!chainsTo(trusted, signer.get())) {
        why = "certifikát podpisu odpovědi nevydala certifikační autorita z PodpisCA";
        return nullptr;
    }
    xmlSecKeyPtr key = keyOf(signer.get());
    if (!key) {
        why = "klíč certifikátu podpisu nelze předat knihovně xmlsec";
        return nullptr;
    }
    std::unique_ptr<xmlSecDSigCtx, DsigCtxFree> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) {
        xmlSecKeyDestroy(key);
        why = "kontext ověření podpisu nelze vytvořit";
        return nullptr;
    }
    ctx->signKey = key;  // the context frees it
    // Only the algorithms of the protocol.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    if (xmlSecDSigCtxEnableSignatureTransform(ctx.get(), xmlSecTransformExclC14NId) < 0 ||
        xmlSecDSigCtxEnableSignatureTransform(ctx.get(), xmlSecTransformRsaSha256Id) < 0 ||
        xmlSecDSigCtxEnableReferenceTransform(ctx.get(), xmlSecTransformExclC14NId) < 0 ||
        xmlSecDSigCtxEnableReferenceTransform(ctx.get(), xmlSecTransformSha256Id) < 0) {
        why = "kontext ověření podpisu nelze nastavit";
        return nullptr;
    }
    if (xmlSecDSigCtxVerify(ctx.get(), signature) < 0) {
        why = "podpis odpovědi nelze zpracovat";
        return nullptr;
    }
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
