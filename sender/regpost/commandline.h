#pragma once
// The sender's one argument: fields separated by '|', field 0 the mode.

#include <optional>
#include <string>
#include <string_view>

namespace regpost {

// Field n (from 0) of the argument; a field beyond the last '|' is empty.
std::string field(std::string_view argument, std::size_t n);

// A decimal integer with an optional sign and nothing else; no blanks.
std::optional<int> parseMode(std::string_view text);

// Scope flag of modes 2 and 3: "TRUE" in any ASCII case means every pending
// sale of the database; anything else only those of this premises.
bool scopeIsAll(std::string_view flag);

}  // namespace regpost
