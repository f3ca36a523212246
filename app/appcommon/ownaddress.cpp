/*
 * Turns a host name into IPv4 text through the system's resolver; ownAddress feeds the system's
 * own name into the same look-up, so a failure at either step ends in kNoAddress.
 */
#include "ownaddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace appcommon {

QString addressOf(const QString &hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *result = nullptr;
    QString address = QString::fromLatin1(kNoAddress);
    if (!hostName.isEmpty() && getaddrinfo(hostName.toLocal8Bit().constData(), nullptr, &hints, &result) == 0 &&
        result) {
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    if (result)
        freeaddrinfo(result);
    return address;
}

QString ownHostName()
{
    // The last byte is never offered to gethostname, so a name cut to fit still ends in zero.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    return QString::fromLocal8Bit(host);
}

QString ownAddress()
{
    return addressOf(ownHostName());
}

}  // namespace appcommon
