// Text for readers that take the Czech Windows code page (DIF, SYLK, the
// fall-backs of RTF).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace reference {

// The windows-1250 byte of a character; nothing when the code page has none.
std::optional<unsigned char> windows1250Byte(char32_t c);
// The whole text; characters outside the code page become "?".
QByteArray toWindows1250(const QString &text);

}  // namespace reference
