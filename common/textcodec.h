// Text read from files that may come from the Windows programs of the suite.
#pragma once

#include <optional>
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

// The encoding a file was read in, to write it back the same way: a file
// with any line that is not UTF-8 is a windows-1250 one (linesToUtf8 reads
// it so), and the byte order mark of a UTF-8 file stays.
enum class Encoding { Utf8, Utf8WithBom, Windows1250 };
Encoding linesEncoding(std::string_view bytes);

// UTF-8 text to windows-1250; nothing when a character has no byte there.
std::optional<std::string> toWindows1250(std::string_view utf8);
// The first character of the UTF-8 text that windows-1250 cannot hold.
std::optional<char32_t> firstOutsideWindows1250(std::string_view utf8);

}  // namespace textcodec
