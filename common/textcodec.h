// Text read from files that may come from the Windows programs of the suite.
#pragma once

#include <string>
#include <string_view>

namespace textcodec {

bool isValidUtf8(std::string_view bytes);
// windows-1250 bytes to UTF-8.
std::string fromWindows1250(std::string_view bytes);
// UTF-8 stays as it is (a byte order mark is dropped); anything else is
// taken as windows-1250.
std::string toUtf8(std::string_view bytes);

}  // namespace textcodec
