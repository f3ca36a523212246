/*
 * Posts a SOAP message over HTTPS and turns libcurl's outcome into an HttpResult. The constructor
 * creates one handle, which each post() resets and sets up again, so connections can be reused
 * while no option carries over. The answer arrives through collect() in the result's body, and
 * classify() reduces the libcurl code to a TransportError. Because the handle is shared state, an
 * object serves one post() at a time.
 */
#include "regclient/transport.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace regclient {

namespace {

// libcurl may call this several times for one answer, so it appends; returning anything but the
// full byte count would abort the transfer.
size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

TransportError classify(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return TransportError::None;
    case CURLE_OPERATION_TIMEDOUT: return TransportError::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return TransportError::ConnectFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return TransportError::TlsFailed;
    // In this group the request may already have reached the server, so its effect there is
    // unknown.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return TransportError::NoAnswer;
    default: return TransportError::Other;
    }
}

}  // namespace

HttpsTransport::HttpsTransport()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    if (!curl_)
        throw std::runtime_error("libcurl nelze inicializovat");
}

HttpsTransport::~HttpsTransport()
{
    curl_easy_cleanup(static_cast<CURL *>(curl_));
}

HttpResult HttpsTransport::post(const std::string &url, const std::string &body, long timeoutMs)
{
    CURL *c = static_cast<CURL *>(curl_);
    HttpResult result;
    char errbuf[CURL_ERROR_SIZE] = {};

    // Options are set anew each time; the handle keeps its connection cache.
    curl_easy_reset(c);
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, "SOAPAction: \"http://fs.mfcr.cz/eet/OdeslaniTrzby\"");
    // An empty value removes the header, so libcurl sends the body without waiting for a 100
    // Continue.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so body must stay unchanged until the transfer
    // ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs > 0 ? timeoutMs : 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Never plain HTTP, not even through a redirect.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (!caFile_.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile_.c_str());

    const CURLcode code = curl_easy_perform(c);
    curl_slist_free_all(headers);
    // errbuf ends with this call while the handle lives on, so the handle must not keep pointing
    // to it.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);

    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &result.newConnections);
    result.error = classify(code);
    // An HTTP status such as 500 still gives CURLE_OK, so its body is kept; a broken transfer
    // drops its partial body.
    if (code != CURLE_OK) {
        result.detail = errbuf[0] ? errbuf : curl_easy_strerror(code);
        result.body.clear();
        return result;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace regclient
