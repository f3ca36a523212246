// Small helpers for walking the libxml2 trees of requests.
#pragma once

#include <libxml/tree.h>

namespace eetsim {

// The SOAP 1.1 envelope namespace.
inline constexpr const char *kSoap = "http://schemas.xmlsoap.org/soap/envelope/";

inline const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

// Compares the namespace URI, not the prefix. Null, non-element nodes and elements without a
// namespace give false.
inline bool is(xmlNodePtr n, const char *ns, const char *name)
{
    return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, X(ns)) &&
           xmlStrEqual(n->name, X(name));
}

// Searches direct children only and returns the first match. A null parent gives null, so lookups
// can be nested unchecked.
inline xmlNodePtr child(xmlNodePtr parent, const char *ns, const char *name)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next)
        if (is(n, ns, name))
            return n;
    return nullptr;
}

}  // namespace eetsim
