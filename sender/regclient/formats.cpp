/*
 * Turns amounts, moments and random bytes into the fixed text forms the message carries. The
 * amount and time parsers hand back an empty optional for text they cannot use, while newUuid4
 * throws when the random source fails. A typed time without an offset and a clock reading both get
 * theirs through offsetText, from the tm_gmtoff that localtime_r fills in.
 */
#include "regclient/formats.h"

#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace regclient {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly n digits at pos.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n)
{
    if (pos + n > s.size())
        return std::nullopt;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!isDigit(s[i]))
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

std::string twoDigits(long v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02ld", v);
    return buf;
}

// The sign is taken before dividing, because -1800 / 3600 is 0 and would lose it. -12600 gives
// "-03:30": 12600 / 3600 = 3, then 1800 / 60 = 30.
std::string offsetText(long gmtoffSeconds)
{
    const char sign = gmtoffSeconds < 0 ? '-' : '+';
    const long abs = gmtoffSeconds < 0 ? -gmtoffSeconds : gmtoffSeconds;
    return std::string(1, sign) + twoDigits(abs / 3600) + ":" + twoDigits((abs % 3600) / 60);
}

std::string dateTimeText(const std::tm &t)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

}  // namespace

std::optional<std::string> formatAmount(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Whole part in integer cents so no binary rounding creeps in.
    std::int64_t whole = 0;
    std::size_t wholeDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++wholeDigits) {
        whole = whole * 10 + (text[i] - '0');
        // Checked at each digit, so a long run of digits stops here well before whole could
        // overflow.
        if (whole >= 100000000)
            return std::nullopt;
    }
    int frac[3] = {0, 0, 0};
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        // Characters past the third place must still be digits but do not count: 0.1249 gives
        // 0.12.
        for (; i < text.size() && isDigit(text[i]); ++i, ++fracDigits)
            if (fracDigits < 3)
                frac[fracDigits] = text[i] - '0';
    }
    // Rejects trailing text and input without a digit, such as "", "-" or "."; "5." and ".5" pass.
    if (i != text.size() || wholeDigits + fracDigits == 0)
        return std::nullopt;

    std::int64_t cents = whole * 100 + frac[0] * 10 + frac[1] + (frac[2] >= 5 ? 1 : 0);
    // Rounding can still reach the limit: 99999999.995 gets through the whole-part check, yet
    // comes to 10000000000 cents.
    if (cents >= 10000000000)
        return std::nullopt;
    if (cents == 0)
        negative = false;  // "-0.00" is not a valid amount of the message
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", negative ? "-" : "", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return std::string(buf);
}

std::optional<std::string> localTimestamp(std::string_view text)
{
    // yyyy-mm-dd hh:mm:ss
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 ||
        *s > 60)
        return std::nullopt;

    // The output keeps the digits as given; mktime below serves only to find the offset.
    std::string wall(text.substr(0, 19));
    wall[10] = 'T';
    const std::string_view zone = text.substr(19);
    if (zone == "Z")
        return wall + "Z";
    if (!zone.empty()) {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !digits(zone, 1, 2) ||
            !digits(zone, 4, 2))
            return std::nullopt;
        return wall + std::string(zone);
    }

    tzset();
    std::tm t{};
    t.tm_year = *y - 1900;
    t.tm_mon = *mo - 1;
    t.tm_mday = *d;
    t.tm_hour = *h;
    t.tm_min = *mi;
    t.tm_sec = *s;
    t.tm_isdst = -1;  // let the zone rules decide: the offset of that moment, not of now
    const std::time_t moment = std::mktime(&t);
    if (moment == static_cast<std::time_t>(-1))
        return std::nullopt;
    std::tm local{};
    localtime_r(&moment, &local);
    // With the rules of Europe/Prague, noon on a July day ends in +02:00 and noon on a January day
    // in +01:00.
    return wall + offsetText(local.tm_gmtoff);
}

std::string localTimestamp(std::chrono::system_clock::time_point moment)
{
    tzset();
    const std::time_t tt = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&tt, &local);
    return dateTimeText(local) + offsetText(local.tm_gmtoff);
}

std::string newUuid4()
{
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1)
        throw std::runtime_error("náhodný generátor OpenSSL selhal");
    // The high four bits of byte 6 become 4, the version, and the top two bits of byte 8 become
    // 10, the variant: 0xff turns into 0x4f and 0xbf.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the final null.
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

}  // namespace regclient
