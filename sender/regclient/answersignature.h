#pragma once
// The service signs its answers (WS-Security, as the client signs its
// messages). A FIK is believed only from the Body that signature covers.

#include <libxml/tree.h>

#include <string>

namespace regclient {

// Checks the answer's signature: one ds:Signature in the one wsse:Security
// of the SOAP header, whose one Reference names by wsu:Id the one Body of the
// Envelope, made with the key of the answer's one BinarySecurityToken, whose
// certificate chains to a certificate of caFile (PEM, one or more). Nothing
// else is trusted: no key of the document, no authority of the system.
// Returns that Body, or nullptr with `why` (Czech, for chyba).
xmlNodePtr verifyAnswerSignature(xmlDocPtr doc, const std::string &caFile, std::string &why);

}  // namespace regclient
