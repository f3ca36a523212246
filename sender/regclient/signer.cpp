/*
 * Fills in the signature of an envelope made by buildEnvelope and returns the document as text.
 * signEnvelope parses the text, registers the IDs its reference needs, lets xmlsec compute digest
 * and signature inside the tree, and writes the tree out again. It calls ensureXmlSec first, which
 * sets up the library once per process.
 */
#include "regclient/signer.h"

#include "regclient/credentials.h"
#include "regclient/message.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/evp.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <mutex>

namespace regclient {

namespace {

// Only for views of string literals, such as kWsuNs: the result must end in a null, which a
// string_view does not promise.
const xmlChar *x(std::string_view s)
{
    return reinterpret_cast<const xmlChar *>(s.data());
}

// The Body is referenced by wsu:Id, which a plain parser does not know as
// an ID attribute; register every wsu:Id so "#id-body" resolves.
void registerWsuIds(xmlDocPtr doc, xmlNodePtr node)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            if (a->ns && xmlStrEqual(a->ns->href, x(kWsuNs)) && xmlStrEqual(a->name, BAD_CAST "Id")) {
                xmlChar *value = xmlNodeListGetString(doc, a->children, 1);
                // When an Id occurs twice, the first in document order keeps it.
                if (value && !xmlGetID(doc, value))
                    xmlAddID(nullptr, doc, value, a);
                xmlFree(value);
            }
        }
        registerWsuIds(doc, node->children);
    }
}

// A refused answer is reported in chyba; xmlsec's own trace of why would
// only clutter the sender's error output.
void quietErrors(const char *, int, const char *, const char *, const char *, int, const char *) {}

struct DocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct DsigCtxFree {
    void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); }
};

}  // namespace

// A failed set-up is remembered in ok and not tried again, so each later call throws too. An
// exception thrown inside the lambda instead leaves once unset, and the next call starts over.
void ensureXmlSec()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ensureOpenSslProviders();
        xmlInitParser();
        ok = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) >= 0 &&
             xmlSecCryptoInit() >= 0;
        xmlSecErrorsSetCallback(&quietErrors);
    });
    if (!ok)
        throw SigningError("knihovnu xmlsec nelze inicializovat");
}

std::string signEnvelope(std::string_view envelope, EVP_PKEY *key)
{
    ensureXmlSec();
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(envelope.data(), static_cast<int>(envelope.size()), "message.xml", nullptr, XML_PARSE_NONET));
    if (!doc)
        throw SigningError("zprávu k podpisu nelze přečíst");
    const xmlNodePtr root = xmlDocGetRootElement(doc.get());
    registerWsuIds(doc.get(), root);
    const xmlNodePtr signature = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
    if (!signature)
        throw SigningError("zpráva nemá šablonu podpisu");

    std::unique_ptr<xmlSecDSigCtx, DsigCtxFree> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        throw SigningError("kontext podpisu nelze vytvořit");
    // xmlSecOpenSSLEvpKeyAdopt takes over one reference; this extra one lets the caller go on
    // owning its key. When adopting fails, the extra reference is still ours and is given back.
    EVP_PKEY_up_ref(key);
    const xmlSecKeyDataPtr data = xmlSecOpenSSLEvpKeyAdopt(key);
    if (!data) {
        EVP_PKEY_free(key);
        throw SigningError("klíč nelze předat knihovně xmlsec");
    }
    // ctx destroys signKey along with itself. data belongs to that key only once xmlSecKeySetValue
    // succeeds, hence its separate destruction on failure.
    ctx->signKey = xmlSecKeyCreate();
    if (!ctx->signKey || xmlSecKeySetValue(ctx->signKey, data) < 0) {
        xmlSecKeyDataDestroy(data);
        throw SigningError("klíč nelze předat knihovně xmlsec");
    }
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0)
        throw SigningError("zprávu nelze podepsat");

    xmlChar *mem = nullptr;
    int size = 0;
    // Written without reformatting: whitespace added or dropped inside the Body would change its
    // digest and break the signature.
    xmlDocDumpMemoryEnc(doc.get(), &mem, &size, "UTF-8");
    std::string out(reinterpret_cast<const char *>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    return out;
}

}  // namespace regclient
