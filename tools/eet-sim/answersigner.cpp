/*
 * Signs SOAP answers with WS-Security and supplies the identities to do it with. An identity is
 * either read from PEM files or made in memory under a throwaway CA; both give signAnswer an RSA
 * key with its matching certificate. signAnswer parses the envelope, adds a Security header with
 * the certificate and a signature template, lets xmlsec fill in the digest and signature, and
 * returns the serialized document. xmlsec and its OpenSSL backend must be initialised before the
 * first signing. Failures surface as std::runtime_error.
 */
#include "answersigner.h"

#include "xmlnodes.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace eetsim {

namespace {

constexpr const char *kWsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char *kWsu = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
// Written twice by signAnswer, as the token's wsu:Id and after "#" in the key reference; the two
// must stay equal for a receiver to find the certificate.
constexpr const char *kTokenId = "X509-odpoved";

std::string base64Der(X509 *cert)
{
    unsigned char *der = nullptr;
    const int len = i2d_X509(cert, &der);
    if (len <= 0)
        throw std::runtime_error("cannot encode the signing certificate");
    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // NUL: 1000 DER bytes need 334 * 4 + 1 = 1337. The returned length leaves the NUL out.
    std::vector<unsigned char> out(static_cast<std::size_t>((len + 2) / 3 * 4 + 1));
    const int n = EVP_EncodeBlock(out.data(), der, len);
    OPENSSL_free(der);
    return std::string(reinterpret_cast<const char *>(out.data()), static_cast<std::size_t>(n));
}

// Without an issuer the certificate names itself as issuer and is signed with its own key;
// otherwise issuer and issuerKey must belong together. The serials 1 and 2 stay distinct as long
// as a CA signs just one certificate.
std::shared_ptr<X509> makeCert(EVP_PKEY *key, const char *cn, X509 *issuer, EVP_PKEY *issuerKey, bool ca)
{
    std::shared_ptr<X509> c(X509_new(), &X509_free);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), ca ? 1 : 2);
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c.get(), 2);
    // Starting an hour in the past keeps the certificate valid for a peer whose clock runs
    // somewhat behind.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), 30L * 24 * 3600);
    X509_set_pubkey(c.get(), key);
    X509_NAME *name = X509_get_subject_name(c.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    X509_set_issuer_name(c.get(), X509_get_subject_name(issuer ? issuer : c.get()));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : c.get(), c.get(), nullptr, nullptr, 0);
    X509_EXTENSION *ext =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    // The signature covers the extensions, so signing has to come last. X509_add_ext stores a
    // copy, which is why ext is freed on both paths; freeing null does nothing.
    if (!ext || X509_add_ext(c.get(), ext, -1) != 1 ||
        X509_sign(c.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) {
        X509_EXTENSION_free(ext);
        throw std::runtime_error("cannot make the foreign certificate");
    }
    X509_EXTENSION_free(ext);
    return c;
}

struct DocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
// Destroying the context also destroys the signKey that signAnswer puts into it.
struct DsigCtxFree {
    void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); }
};

}  // namespace

SigningIdentity loadSigningIdentity(const std::string &certFile, const std::string &keyFile)
{
    SigningIdentity id;
    if (FILE *f = std::fopen(certFile.c_str(), "r")) {
        id.cert.reset(PEM_read_X509(f, nullptr, nullptr, nullptr), &X509_free);
        std::fclose(f);
    }
    if (FILE *f = std::fopen(keyFile.c_str(), "r")) {
        id.key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr), &EVP_PKEY_free);
        std::fclose(f);
    }
    // A file that could not be opened or parsed has left its pointer null and is caught here,
    // together with a key that does not match the certificate. Other key types are refused because
    // signAnswer's template is fixed to RSA-SHA256.
    if (!id.cert || !id.key || X509_check_private_key(id.cert.get(), id.key.get()) != 1 ||
        EVP_PKEY_get_base_id(id.key.get()) != EVP_PKEY_RSA)
        throw std::runtime_error("cannot use " + certFile + " / " + keyFile +
                                 " to sign answers (an RSA key is needed)");
    return id;
}

SigningIdentity makeForeignIdentity()
{
    std::shared_ptr<EVP_PKEY> caKey(EVP_RSA_gen(2048), &EVP_PKEY_free);
    SigningIdentity id;
    id.key.reset(EVP_RSA_gen(2048), &EVP_PKEY_free);
    if (!caKey || !id.key)
        throw std::runtime_error("cannot make the foreign keys");
    // The CA certificate and its key are dropped on return, so the identity carries only the
    // signer's certificate and nothing more can be issued under that CA.
    const auto ca = makeCert(caKey.get(), "eet-sim foreign CA", nullptr, nullptr, true);
    id.cert = makeCert(id.key.get(), "eet-sim foreign signer", ca.get(), caKey.get(), false);
    return id;
}

std::string signAnswer(std::string_view envelope, const SigningIdentity &identity)
{
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(envelope.data(), static_cast<int>(envelope.size()), "answer.xml", nullptr, XML_PARSE_NONET));
    const xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    const xmlNodePtr header = child(root, kSoap, "Header");
    const xmlNodePtr body = child(root, kSoap, "Body");
    if (!header || !body)
        throw std::runtime_error("the answer has no Header or Body");
    // In plain XML wsu:Id is an ordinary attribute. Registering it as an ID lets xmlsec resolve
    // the "#Body-odpoved" reference when it computes the digest.
    xmlAddID(nullptr, doc.get(), X(kAnswerBodyId), xmlHasNsProp(body, X("Id"), X(kWsu)));

    // The element has to exist before it can carry the wsse declaration, so it first takes
    // Header's namespace and is moved to wsse by xmlSetNs. All additions go under Header, outside
    // the signed Body.
    xmlNodePtr security = xmlNewChild(header, nullptr, X("Security"), nullptr);
    xmlNsPtr wsse = xmlNewNs(security, X(kWsse), X("wsse"));
    xmlNsPtr wsu = xmlNewNs(security, X(kWsu), X("wsu"));
    xmlSetNs(security, wsse);
    xmlNodePtr token =
        xmlNewTextChild(security, wsse, X("BinarySecurityToken"), X(base64Der(identity.cert.get()).c_str()));
    xmlNewProp(token, X("EncodingType"),
               X("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary"));
    xmlNewProp(token, X("ValueType"),
               X("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3"));
    xmlNewNsProp(token, wsu, X("Id"), X(kTokenId));

    xmlNodePtr signature = xmlSecTmplSignatureCreateNsPref(doc.get(), xmlSecTransformExclC14NId,
                                                           xmlSecTransformRsaSha256Id, nullptr, X("ds"));
    xmlAddChild(security, signature);
    const std::string uri = std::string("#") + kAnswerBodyId;
    xmlNodePtr reference =
        xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, nullptr, X(uri.c_str()), nullptr);
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    if (!reference || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformExclC14NId) || !keyInfo)
        throw std::runtime_error("cannot make the signature template");
    // This tells the receiver which token holds the certificate. Signing itself does not depend on
    // it, as the key is set on the context directly.
    xmlNodePtr str = xmlNewChild(keyInfo, wsse, X("SecurityTokenReference"), nullptr);
    xmlNodePtr ref = xmlNewChild(str, wsse, X("Reference"), nullptr);
    xmlNewProp(ref, X("URI"), X((std::string("#") + kTokenId).c_str()));
    xmlNewProp(ref, X("ValueType"),
               X("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3"));

    std::unique_ptr<xmlSecDSigCtx, DsigCtxFree> ctx(xmlSecDSigCtxCreate(nullptr));
    // The adopted key data takes over one reference. The extra one keeps identity's key alive
    // after the context is destroyed, so the same identity can sign further answers; if adoption
    // fails, it is given back below.
    EVP_PKEY_up_ref(identity.key.get());
    xmlSecKeyDataPtr data = xmlSecOpenSSLEvpKeyAdopt(identity.key.get());
    if (!data)
        EVP_PKEY_free(identity.key.get());
    if (!ctx || !data)
        throw std::runtime_error("cannot hand the key to xmlsec");
    ctx->signKey = xmlSecKeyCreate();
    // Once the value is set, the key owns data and the context owns the key. Only on failure does
    // data still have to be destroyed here.
    if (!ctx->signKey || xmlSecKeySetValue(ctx->signKey, data) < 0) {
        xmlSecKeyDataDestroy(data);
        throw std::runtime_error("cannot hand the key to xmlsec");
    }
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0)
        throw std::runtime_error("cannot sign the answer");

    xmlChar *mem = nullptr;
    int size = 0;
    // The dump adds no indentation, and nothing may change the Body between signing and this
    // point, or its digest would no longer match.
    xmlDocDumpMemoryEnc(doc.get(), &mem, &size, "UTF-8");
    std::string out(reinterpret_cast<const char *>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    return out;
}

}  // namespace eetsim
