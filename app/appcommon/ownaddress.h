// The workstation's own network address: the start record stores it and the
// update's FTP connection goes out from it.
#pragma once

#include <QString>

namespace appcommon {

// What a name that does not resolve gives.
inline constexpr char kNoAddress[] = "255.255.255.255";

// The first IPv4 address the name resolves to, in dotted decimal; kNoAddress
// when the look-up fails.
QString addressOf(const QString &hostName);

// The computer's own host name; empty when the system gives none.
QString ownHostName();

// The first IPv4 address of the own host name.
QString ownAddress();

}  // namespace appcommon
