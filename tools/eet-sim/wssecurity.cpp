/*
 * Checks the signature in a request's wsse:Security header with the public key from the
 * certificate that the same header carries. Control runs from locating the header parts, through
 * decoding the token and tying the single reference to the Body, to handing the signature to
 * xmlsec under a fixed set of algorithms. The first step that fails stores its reason in the
 * caller's string and ends with a null certificate. The library setup has to succeed before the
 * first verification.
 */
#include "wssecurity.h"
#include "xmlnodes.h"

#include <libxml/valid.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <vector>

namespace eetsim {

namespace {

constexpr const char *kWsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char *kWsu = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr const char *kDs = "http://www.w3.org/2000/09/xmldsig#";

std::string text(xmlNodePtr n)
{
    xmlChar *v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

// Without ns it matches just an attribute that has no namespace. A missing attribute and an empty
// one both give "".
std::string prop(xmlNodePtr n, const char *name, const char *ns = nullptr)
{
    xmlChar *v = ns ? xmlGetNsProp(n, X(name), X(ns)) : xmlGetNoNsProp(n, X(name));
    std::string s = v ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
}

// Gives an empty vector for malformed input, which the caller treats as no certificate.
std::vector<unsigned char> fromBase64(const std::string &in)
{
    // Base64 in XML is often wrapped over lines, and EVP_DecodeBlock does not accept whitespace
    // inside the data.
    std::string clean;
    for (const char c : in)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t')
            clean += c;
    std::vector<unsigned char> out(clean.size() / 4 * 3 + 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0 || clean.size() % 4 != 0)
        return {};
    // EVP_DecodeBlock counts padding as zero bytes, so each trailing '=' takes one off: "TWE="
    // decodes to 3 bytes, of which 2 are kept.
    std::size_t len = static_cast<std::size_t>(n);
    if (!clean.empty() && clean.back() == '=')
        --len;
    if (clean.size() > 1 && clean[clean.size() - 2] == '=')
        --len;
    out.resize(len);
    return out;
}

void quietErrors(const char *, int, const char *, const char *, const char *, int, const char *) {}

}  // namespace

bool initXmlSec(bool verbose)
{
    xmlInitParser();
    if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
        return false;
    // Replaced only after the setup above, so errors during initialisation still reach xmlsec's
    // default callback.
    if (!verbose)
        xmlSecErrorsSetCallback(&quietErrors);
    return true;
}

std::shared_ptr<X509> verifyWsSecurity(xmlDocPtr doc, xmlNodePtr body, std::string &why)
{
    const xmlNodePtr envelope = xmlDocGetRootElement(doc);
    const xmlNodePtr security = child(child(envelope, kSoap, "Header"), kWsse, "Security");
    if (!security) {
        why = "no wsse:Security header";
        return nullptr;
    }
    const xmlNodePtr token = child(security, kWsse, "BinarySecurityToken");
    const xmlNodePtr signature = child(security, kDs, "Signature");
    if (!token || !signature) {
        why = "no BinarySecurityToken or Signature";
        return nullptr;
    }
    const std::vector<unsigned char> der = fromBase64(text(token));
    // d2i_X509 advances the pointer it is given, hence a separate variable.
    const unsigned char *p = der.data();
    std::shared_ptr<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), &X509_free);
    if (der.empty() || !cert) {
        why = "BinarySecurityToken is not an X.509 certificate";
        return nullptr;
    }

    // The one reference must name the Body, whose wsu:Id has to be unique.
    const std::string bodyId = prop(body, "Id", kWsu);
    if (bodyId.empty()) {
        why = "Body has no wsu:Id";
        return nullptr;
    }
    xmlAttrPtr idAttr = xmlHasNsProp(body, X("Id"), X(kWsu));
    // libxml2 does not know wsu:Id as an ID by itself. Registering it lets xmlsec resolve "#id" to
    // this Body; a value already registered in the document gives null.
    if (!xmlAddID(nullptr, doc, X(bodyId.c_str()), idAttr)) {
        why = "wsu:Id of the Body is not unique";
        return nullptr;
    }
    const xmlNodePtr signedInfo = child(signature, kDs, "SignedInfo");
    int references = 0;
    bool refersToBody = false;
    for (xmlNodePtr n = signedInfo ? signedInfo->children : nullptr; n; n = n->next)
        if (is(n, kDs, "Reference")) {
            ++references;
            refersToBody = prop(n, "URI") == "#" + bodyId;
        }
    // With exactly one Reference, the flag set in the loop speaks for that one. A Body with Id
    // "b1" needs the URI "#b1"; a missing SignedInfo leaves the count at 0 and is refused.
    if (references != 1 || !refersToBody) {
        why = "the signature does not cover exactly the Body";
        return nullptr;
    }

    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    if (!ctx) {
        why = "cannot create a signature context";
        return nullptr;
    }
    // Destroys the context on every return below, together with the key once it is stored in
    // signKey.
    struct Guard {
        xmlSecDSigCtxPtr c;
        ~Guard() { xmlSecDSigCtxDestroy(c); }
    } guard{ctx};

    EVP_PKEY *pub = X509_get_pubkey(cert.get());
    xmlSecKeyDataPtr data = pub ? xmlSecOpenSSLEvpKeyAdopt(pub) : nullptr;
    if (!data) {
        // Adopting the key passes ownership to data only on success, so after a failure pub is
        // still ours to free.
        EVP_PKEY_free(pub);
        why = "the certificate's key cannot be used";
        return nullptr;
    }
    ctx->signKey = xmlSecKeyCreate();
    if (!ctx->signKey || xmlSecKeySetValue(ctx->signKey, data) < 0) {
        // Likewise, data belongs to signKey only once xmlSecKeySetValue succeeds.
        xmlSecKeyDataDestroy(data);
        why = "the certificate's key cannot be used";
        return nullptr;
    }
    // Only what the protocol names; anything else fails the check.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    // The signature list governs SignedInfo's canonicalisation and signature method, the reference
    // list the Body's transforms and digest.
    if (xmlSecDSigCtxEnableSignatureTransform(ctx, xmlSecTransformExclC14NId) < 0 ||
        xmlSecDSigCtxEnableSignatureTransform(ctx, xmlSecTransformRsaSha256Id) < 0 ||
        xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformExclC14NId) < 0 ||
        xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformSha256Id) < 0) {
        why = "cannot restrict the algorithms";
        return nullptr;
    }
    if (xmlSecDSigCtxVerify(ctx, signature) < 0) {
        why = "the signature cannot be processed";
        return nullptr;
    }
    // A non-negative return above means only that processing finished; a mismatched digest or
    // signature shows up in the status.
    if (ctx->status != xmlSecDSigStatusSucceeded) {
        why = "the signature does not verify";
        return nullptr;
    }
    return cert;
}

}  // namespace eetsim
