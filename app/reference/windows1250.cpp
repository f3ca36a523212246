/*
 * Encodes text by a table made from the program's own windows-1250 decoder, so that both
 * directions agree.
 */
#include "windows1250.h"

#include "common/textcodec.h"

#include <QList>

#include <map>

namespace reference {

namespace {

// The inverse of the decoder the program reads Windows files with.
const std::map<char32_t, unsigned char> &table()
{
    // Built at the first call and kept, as a static local is initialized once.
    static const std::map<char32_t, unsigned char> map = [] {
        std::map<char32_t, unsigned char> m;
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            const QString decoded = QString::fromStdString(textcodec::fromWindows1250(std::string_view(&byte, 1)));
            const auto points = decoded.toUcs4();
            // Bytes that the decoder maps to no single valid character get no entry.
            if (points.size() == 1 && points.front() >= 0x80 && points.front() != 0xFFFD)
                m.emplace(points.front(), static_cast<unsigned char>(b));
        }
        return m;
    }();
    return map;
}

}  // namespace

std::optional<unsigned char> windows1250Byte(char32_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    const auto &m = table();
    const auto it = m.find(c);
    if (it == m.end())
        return std::nullopt;
    return it->second;
}

QByteArray toWindows1250(const QString &text)
{
    QByteArray out;
    // Going by code points turns a character outside the 16-bit range into one "?", not two.
    for (const char32_t c : text.toUcs4()) {
        const auto b = windows1250Byte(c);
        out += b ? static_cast<char>(*b) : '?';
    }
    return out;
}

}  // namespace reference
