#pragma once
// Value forms of the EET message: amounts, time stamps with offset, UUIDs.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace regclient {

// Formats an amount as "#0.00" with '.' (no grouping, rounded half away
// from zero). Accepts "1234.5", "-80", "0.125". Returns nothing for text
// that is not a plain decimal number or is outside the message's range
// (absolute value below 100 000 000).
std::optional<std::string> formatAmount(std::string_view text);

// Local date-time "yyyy-mm-dd hh:mm:ss" (blank or 'T' between date and time)
// to "yyyy-mm-ddThh:mm:ss+hh:mm" with the UTC offset in force at that moment
// in the local time zone (TZ honoured, daylight saving included). A text that
// already carries an offset or 'Z' is returned unchanged. Nothing for
// malformed text.
std::optional<std::string> localTimestamp(std::string_view text);

// The same form for a moment of the clock.
std::string localTimestamp(std::chrono::system_clock::time_point moment);

// A fresh random UUID version 4, lower case.
std::string newUuid4();

}  // namespace regclient
