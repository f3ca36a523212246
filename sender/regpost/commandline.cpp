/*
 * Splits the argument at its bars and reads the mode and scope flag from the pieces. Malformed
 * text raises no error here: a missing field is empty, a bad mode gives no value and an unknown
 * flag is false.
 */
#include "commandline.h"

#include <charconv>

namespace regpost {

std::string field(std::string_view argument, std::size_t n)
{
    // With "1|A|B" and n = 1, one bar is skipped: start is 2, end is 3, the result "A"; n = 3 runs
    // out of bars.
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t bar = argument.find('|', start);
        if (bar == std::string_view::npos)
            return {};
        start = bar + 1;
    }
    const std::size_t end = argument.find('|', start);
    return std::string(argument.substr(start, end == std::string_view::npos ? end : end - start));
}

std::optional<int> parseMode(std::string_view text)
{
    // from_chars accepts a minus but no plus, so one plus is dropped first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters, as in "1x", and values beyond int are both refused.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool scopeIsAll(std::string_view flag)
{
    constexpr std::string_view kTrue = "TRUE";
    if (flag.size() != kTrue.size())
        return false;
    for (std::size_t i = 0; i < flag.size(); ++i) {
        char c = flag[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != kTrue[i])
            return false;
    }
    return true;
}

}  // namespace regpost
