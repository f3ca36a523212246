/*
 * Reads INI text into sections of lines, answers lookups, applies edits and writes the text back.
 * Each line keeps its raw text beside the parsed key and value; lookups use the parsed parts and
 * toString writes the raw ones, so comments and unchanged lines survive an edit. The first section
 * has no header and holds whatever precedes the first one; lookups by name skip it. Loading
 * converts the bytes to UTF-8 before parsing. Saving fills a temporary file and renames it over
 * the target, so a failed write leaves the old file whole.
 */
#include "inifile.h"

#include "textcodec.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ini {

namespace {

// Returns a view into the caller's text, valid only as long as that text is.
std::string_view trim(std::string_view s)
{
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, whatever the locale; bytes of accented UTF-8 letters pass unchanged,
// so names differing in the case of such a letter do not match.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads errno, so no call that could change it may come between the failure and this one.
std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

[[noreturn]] void fail(const char *what, const std::string &path)
{
    throw std::runtime_error(systemError(what, path));
}

// The temporary file of a save, removed on every way out unless renamed.
struct TemporaryFile {
    // Empty means there is nothing to delete: creation failed, or the file has been renamed.
    std::string name;
    int fd = -1;

    // The name extends the target's own path, which puts the file in the same folder; rename
    // cannot cross file systems.
    explicit TemporaryFile(const std::string &target) : name(target + ".XXXXXX")
    {
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            name.clear();
    }
    ~TemporaryFile()
    {
        // The clean-up calls may change errno, so the caller's value is put back afterwards.
        const int saved = errno;
        close();
        if (!name.empty())
            ::unlink(name.c_str());
        errno = saved;
    }
    bool close()
    {
        if (fd < 0)
            return true;
        const int rc = ::close(fd);
        // Forgotten even if close failed, because Linux has released the descriptor by then and a
        // second close could hit one opened since.
        fd = -1;
        return rc == 0;
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
};

// After the rename the folder entry itself must reach the disk.
void syncFolder(const std::string &file)
{
    const auto slash = file.rfind('/');
    // "a.ini" gives ".", "/a.ini" gives "/", and "/etc/a.ini" gives "/etc".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure is passed over: the new file is already in place by now.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Takes an optional sign, then decimal digits, or hexadecimal ones after 0x or $: "-0x1F" gives
// -31 and "$10" gives 16.
std::optional<long long> parseInteger(std::string_view text)
{
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with("$")) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
    // The whole text must be used up, so "12a" is refused, and so is a value too large for long
    // long. The smallest long long is refused too, as its digits are read before the sign is
    // applied.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return negative ? -v : v;
}

IniFile IniFile::parse(std::string_view utf8)
{
    IniFile f;
    // There is thus always a last section for a line to go to, even before any header.
    f.sections_.push_back(Section{});
    std::size_t pos = 0;
    // The bound lets the loop run once more after a final newline. "a=1\n" has size 4: the first
    // pass stores the line and sets pos to 4, the second finds an empty last line and stops. An
    // empty line before that point is kept.
    while (pos <= utf8.size()) {
        std::size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view line = utf8.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool last = end == utf8.size();
        pos = end + 1;
        if (last && line.empty())
            break;

        const auto t = trim(line);
        // The name is what stands between the brackets, trimmed; the header keeps the whole line.
        // "[ A ] x" has the name "A" and is written back unchanged.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            f.sections_.push_back(Section{std::string(trim(t.substr(1, t.find(']') - 1))), std::string(line), {}});
            continue;
        }
        Line l;
        l.raw = std::string(line);
        const auto eq = t.find('=');
        // Blank lines, lines starting with a semicolon and lines without a key before "=" are
        // stored with an empty key, which lookups skip. The first "=" splits, so "a = b = c" has
        // the key "a" and the value "b = c".
        if (!t.empty() && t.front() != ';' && eq != std::string_view::npos && eq > 0) {
            l.key = std::string(trim(t.substr(0, eq)));
            l.value = std::string(trim(t.substr(eq + 1)));
        }
        f.sections_.back().lines.push_back(std::move(l));
    }
    return f;
}

// A file that exists but cannot be read counts as empty here, where load would throw.
IniFile IniFile::loadOrEmpty(const std::string &path)
{
    try {
        return load(path);
    } catch (const std::runtime_error &) {
        return parse({});
    }
}

IniFile IniFile::load(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error; the result still gets its headerless section, as after
        // parse.
        if (errno == ENOENT || errno == ENOTDIR) {
            IniFile empty;
            empty.sections_.push_back(Section{});
            return empty;
        }
        throw std::runtime_error(systemError("Cannot read", path));
    }
    std::string bytes;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The message is built before close, which could overwrite errno.
            const auto message = systemError("Cannot read", path);
            ::close(fd);
            throw std::runtime_error(message);
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    IniFile f = parse(textcodec::linesToUtf8(bytes));
    f.exists_ = true;
    return f;
}

const IniFile::Section *IniFile::findSection(std::string_view name) const
{
    // Tests the header, not the name: "[]" has an empty name but is a real section, unlike the
    // lines before the first header.
    for (const auto &s : sections_)
        if (!s.header.empty() && equalsIgnoreCase(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section *IniFile::findSection(std::string_view name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

bool IniFile::hasSection(std::string_view section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const
{
    return value(section, key).has_value();
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    // Sections written twice are one section to Windows.
    for (const auto &s : sections_) {
        if (s.header.empty() || !equalsIgnoreCase(s.name, section))
            continue;
        for (const auto &l : s.lines)
            if (!l.key.empty() && equalsIgnoreCase(l.key, key))
                return l.value;
    }
    return std::nullopt;
}

// The fallback serves only a missing key; a key written with nothing after "=" yields an empty
// string.
std::string IniFile::value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto v = value(section, key);
    return v ? *v : std::string(fallback);
}

// Keys come in file order, and one written twice appears twice.
std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (const auto &s : sections_)
        if (!s.header.empty() && equalsIgnoreCase(s.name, section))
            for (const auto &l : s.lines)
                if (!l.key.empty())
                    out.push_back(l.key);
    return out;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto k = trim(key);
    const auto v = trim(value);
    // Such a key would not come back as the same key when the saved text is parsed.
    if (k.empty() || k.find('=') != std::string_view::npos || k.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("Invalid INI key");
    if (v.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("An INI value cannot span lines");

    Section *s = findSection(section);
    if (!s) {
        const auto name = trim(section);
        if (name.find_first_of("]\r\n") != std::string_view::npos)
            throw std::invalid_argument("Invalid INI section");
        sections_.push_back(Section{std::string(name), "[" + std::string(name) + "]", {}});
        // Taken after push_back, which may have moved the sections.
        s = &sections_.back();
    }
    for (auto &l : s->lines) {
        if (!l.key.empty() && equalsIgnoreCase(l.key, k)) {
            // The key keeps the file's spelling, but blanks around "=" go: "Port = 1" set to 2
            // becomes "Port=2".
            l.value = std::string(v);
            l.raw = l.key + "=" + l.value;
            return;
        }
    }
    Line l{std::string(k) + "=" + std::string(v), std::string(k), std::string(v)};
    // New keys go after the last key, before trailing blank lines.
    auto at = s->lines.end();
    while (at != s->lines.begin() && trim(std::prev(at)->raw).empty())
        --at;
    s->lines.insert(at, std::move(l));
}

// Removes every copy in every section of that name; otherwise a later duplicate would surface in
// value.
void IniFile::removeKey(std::string_view section, std::string_view key)
{
    for (auto &s : sections_)
        if (!s.header.empty() && equalsIgnoreCase(s.name, section))
            std::erase_if(s.lines, [&](const Line &l) { return !l.key.empty() && equalsIgnoreCase(l.key, key); });
}

// Headers, comments and blank lines stay; only lines with a key go.
void IniFile::clearSection(std::string_view section)
{
    for (auto &s : sections_)
        if (!s.header.empty() && equalsIgnoreCase(s.name, section))
            std::erase_if(s.lines, [](const Line &l) { return !l.key.empty(); });
}

// Every line ends in CRLF, including the last, even if the text read had bare newlines.
std::string IniFile::toString() const
{
    std::string out;
    for (const auto &s : sections_) {
        if (!s.header.empty())
            out += s.header + "\r\n";
        for (const auto &l : s.lines)
            out += l.raw + "\r\n";
    }
    return out;
}

void IniFile::save(const std::string &path, unsigned mode) const
{
    const std::string text = toString();

    // Through a link the file it names is rewritten, as the Windows programs do.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Follows a chain of links to its end; a link whose target is missing makes the save fail.
        char *resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            fail("Cannot write", path);
        target = resolved;
        std::free(resolved);
    }
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        // stat succeeded, so errno has to be set by hand for the message.
        errno = EISDIR;
        fail("Cannot write", path);
    }
    // A file the owner made read-only is not rewritten behind his back.
    if (existed && ::access(target.c_str(), W_OK) != 0)
        fail("Cannot write", path);
    const mode_t wanted = static_cast<mode_t>(mode) & 07777;
    // An existing file keeps its owner bits, and group and others keep only what both modes allow:
    // 0640 with a wanted 0664 stays 0640, 0644 with a wanted 0600 becomes 0600.
    const mode_t finalMode = existed ? ((st.st_mode & 0700) | (st.st_mode & wanted & 077)) : wanted;

    // mkstemp creates a name nobody holds (O_CREAT | O_EXCL), readable by
    // us alone until the text is complete.
    TemporaryFile tmp(target);
    if (tmp.fd < 0)
        fail("Cannot write", path);
    if (existed && ::fchown(tmp.fd, st.st_uid, st.st_gid) != 0) {
        // Only root may hand the file to another owner; otherwise it is ours already.
    }
    std::size_t done = 0;
    // write may take less than it was given, so the loop goes on from what has been written.
    while (done < text.size()) {
        const ssize_t n = ::write(tmp.fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
    // The final mode is set only on the complete text and is not subject to the umask. Without
    // fsync before the rename, a crash could leave the new name on a file whose text never reached
    // the disk.
    if (::fchmod(tmp.fd, finalMode) != 0 || ::fsync(tmp.fd) != 0)
        fail("Cannot write", path);
    if (!tmp.close())
        fail("Cannot write", path);
    if (::rename(tmp.name.c_str(), target.c_str()) != 0)
        fail("Cannot replace", path);
    // The temporary name no longer exists, so the destructor must not try to delete it.
    tmp.name.clear();
    syncFolder(target);
}

}  // namespace ini
