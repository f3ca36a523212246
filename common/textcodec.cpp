/*
 * Decides whether the bytes of a text are UTF-8 or windows-1250 and converts between the two. The
 * strict test in isValidUtf8 makes the choice: bytes that fail it are mapped one by one through a
 * table of the upper 128 code points, and the way back searches the same table. The choice is made
 * for a whole text, or line by line where a file may mix both. The functions share no state. Those
 * that go from UTF-8 to windows-1250 do not validate their input, so they must be given valid
 * UTF-8.
 */
#include "textcodec.h"

#include <algorithm>

namespace textcodec {

namespace {

// Code points of the bytes 0x80 to 0xFF; U+FFFD where the code page has no character.
constexpr char16_t kWindows1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Writes at most three bytes, so cp must not lie above U+FFFF; the table's 16-bit entries keep to
// that. U+010D takes the second branch: 0x10D >> 6 is 4, giving 0xC4, and the low six bits give
// 0x8D.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point of the UTF-8 sequence at i (valid UTF-8), i moved past it.
char32_t nextCodePoint(std::string_view s, std::size_t &i)
{
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    // The shift leaves the payload bits of the lead byte: 0x1F for a two-byte sequence, 0x0F for
    // three bytes, 0x07 for four.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

std::optional<unsigned char> windows1250Byte(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    if (cp == 0xFFFD)  // stands for the bytes the code page leaves undefined
        return std::nullopt;
    // The position in the table is the byte less 0x80: U+20AC is entry 0 and gives 0x80.
    for (int b = 0; b < 128; ++b)
        if (kWindows1250High[b] == cp)
            return static_cast<unsigned char>(0x80 + b);
    return std::nullopt;
}

}  // namespace

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte stands at i + extra, which must lie inside the text. A
        // three-byte lead at position 8 of a 10-byte text would need index 10 and fails.
        if (i + extra >= s.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // overlong forms, surrogates and values past U+10FFFF are not UTF-8
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string fromWindows1250(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        appendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kWindows1250High[b - 0x80]));
    }
    return out;
}

std::string toUtf8(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return fromWindows1250(bytes);
}

std::string linesToUtf8(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    // The loop condition keeps size() - 1 from wrapping. Where no line feed is left, find() gives
    // npos and min() falls back to the last byte, so "ab\ncd" is taken as 3 bytes with the line
    // feed, then 2.
    while (!bytes.empty()) {
        // A line feed is never part of a UTF-8 sequence nor a windows-1250 letter.
        const std::size_t end = std::min(bytes.find('\n'), bytes.size() - 1) + 1;
        const std::string_view line = bytes.substr(0, end);
        if (isValidUtf8(line))
            out += line;
        else
            out += fromWindows1250(line);
        bytes.remove_prefix(end);
    }
    return out;
}

// One line that is not UTF-8 decides for the whole file, even if the file began with a byte order
// mark.
Encoding linesEncoding(std::string_view bytes)
{
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    if (bom)
        bytes.remove_prefix(3);
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size() - 1) + 1;
        if (!isValidUtf8(bytes.substr(0, end)))
            return Encoding::Windows1250;
        bytes.remove_prefix(end);
    }
    return bom ? Encoding::Utf8WithBom : Encoding::Utf8;
}

// All or nothing: the first character without a byte ends the conversion and the partial output is
// dropped. firstOutsideWindows1250 tells which character it was.
std::optional<std::string> toWindows1250(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = windows1250Byte(nextCodePoint(utf8, i));
        if (!b)
            return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

std::optional<char32_t> firstOutsideWindows1250(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (!windows1250Byte(cp))
            return cp;
    }
    return std::nullopt;
}

}  // namespace textcodec
