// INI files with the semantics of the Windows profile functions: sections in
// brackets, key=value lines, sections and keys compared without regard to
// case, values trimmed. Rewriting keeps every other section, key and comment
// as it stood. Files are written in UTF-8; windows-1250 text brought over
// from Windows is read as well, line by line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

class IniFile {
public:
    IniFile() = default;

    // Parses text that is already UTF-8.
    static IniFile parse(std::string_view utf8);
    // Reads a file. A missing file gives an empty IniFile and exists() false;
    // an unreadable one throws std::runtime_error.
    static IniFile load(const std::string &path);
    // As load, but an unreadable file counts as a missing one: for settings
    // that have their defaults.
    static IniFile loadOrEmpty(const std::string &path);

    bool exists() const { return exists_; }

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    // The trimmed value, or nothing when the key is missing. Of keys written
    // twice the first counts, as with Windows.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key, std::string_view fallback) const;
    std::vector<std::string> keys(std::string_view section) const;

    // Throws std::invalid_argument for a key or value that would not read
    // back the same (line breaks, "=" in the key, "]" in a new section's name).
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void removeKey(std::string_view section, std::string_view key);
    // Removes every key of the section; the section header stays.
    void clearSection(std::string_view section);

    std::string toString() const;  // CR LF line ends
    // Writes through a fresh temporary file beside `path`, then renames it
    // over, so a failed save leaves the old file whole. A new file gets
    // `mode`; an existing one keeps its mode, but never with more rights for
    // group and others than `mode` gives (files with passwords stay 0600).
    // A symbolic link at `path` is followed; a file its owner made read-only
    // is not replaced, as with Windows. Throws std::runtime_error that names
    // the file and the system's reason when the save fails.
    void save(const std::string &path, unsigned mode = 0600) const;

private:
    struct Line {
        std::string raw;  // the line as read (comments, blank lines)
        std::string key;  // empty for a line that holds no key
        std::string value;
    };
    struct Section {
        std::string name;
        std::string header;  // the header line as read; empty only for the lines before the first header
        std::vector<Line> lines;
    };
    Section *findSection(std::string_view name);
    const Section *findSection(std::string_view name) const;

    std::vector<Section> sections_;
    bool exists_ = false;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Integer as the profile functions of the suite read it: decimal, or
// hexadecimal with "0x" or "$"; nothing when the text is not such a number.
std::optional<long long> parseInteger(std::string_view text);

}  // namespace ini
