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
// The same decision made for each line on its own: a file edited on both
// sides mixes the two, and one windows-1250 line must not turn the UTF-8
// lines around it into mojibake. Line ends stay as they are.
std::string linesToUtf8(std::string_view bytes);

}  // namespace textcodec
