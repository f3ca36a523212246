#include "inifile.h"

#include "textcodec.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <utility>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {

namespace {

std::string_view trim(std::string_view s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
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
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return negative ? -v : v;
}

IniFile IniFile::parse(std::string_view utf8)
{
    IniFile f;
    f.sections_.push_back(Section{});
    std::size_t pos = 0;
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
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            f.sections_.push_back(Section{std::string(trim(t.substr(1, t.find(']') - 1))), {}});
            continue;
        }
        Line l;
        l.raw = std::string(line);
        const auto eq = t.find('=');
        if (!t.empty() && t.front() != ';' && eq != std::string_view::npos && eq > 0) {
            l.key = std::string(trim(t.substr(0, eq)));
            l.value = std::string(trim(t.substr(eq + 1)));
        }
        f.sections_.back().lines.push_back(std::move(l));
    }
    return f;
}

IniFile IniFile::load(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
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
            const auto message = systemError("Cannot read", path);
            ::close(fd);
            throw std::runtime_error(message);
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    IniFile f = parse(textcodec::toUtf8(bytes));
    f.exists_ = true;
    return f;
}

const IniFile::Section *IniFile::findSection(std::string_view name) const
{
    for (const auto &s : sections_)
        if (!s.name.empty() && equalsIgnoreCase(s.name, name))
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
        if (s.name.empty() || !equalsIgnoreCase(s.name, section))
            continue;
        for (const auto &l : s.lines)
            if (!l.key.empty() && equalsIgnoreCase(l.key, key))
                return l.value;
    }
    return std::nullopt;
}

std::string IniFile::value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto v = value(section, key);
    return v ? *v : std::string(fallback);
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (const auto &s : sections_)
        if (!s.name.empty() && equalsIgnoreCase(s.name, section))
            for (const auto &l : s.lines)
                if (!l.key.empty())
                    out.push_back(l.key);
    return out;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto k = trim(key);
    const auto v = trim(value);
    if (k.empty() || k.find('=') != std::string_view::npos || k.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("Invalid INI key");
    if (v.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("An INI value cannot span lines");

    Section *s = findSection(section);
    if (!s) {
        sections_.push_back(Section{std::string(trim(section)), {}});
        s = &sections_.back();
    }
    for (auto &l : s->lines) {
        if (!l.key.empty() && equalsIgnoreCase(l.key, k)) {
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

void IniFile::removeKey(std::string_view section, std::string_view key)
{
    for (auto &s : sections_)
        if (!s.name.empty() && equalsIgnoreCase(s.name, section))
            std::erase_if(s.lines, [&](const Line &l) { return !l.key.empty() && equalsIgnoreCase(l.key, key); });
}

void IniFile::clearSection(std::string_view section)
{
    for (auto &s : sections_)
        if (!s.name.empty() && equalsIgnoreCase(s.name, section))
            std::erase_if(s.lines, [](const Line &l) { return !l.key.empty(); });
}

std::string IniFile::toString() const
{
    std::string out;
    for (const auto &s : sections_) {
        if (!s.name.empty()) {
            out += "[" + s.name + "]\r\n";
        }
        for (const auto &l : s.lines)
            out += l.raw + "\r\n";
    }
    return out;
}

void IniFile::save(const std::string &path, unsigned mode) const
{
    const std::string text = toString();
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        throw std::runtime_error(systemError("Cannot write", path));
    ::fchmod(fd, static_cast<mode_t>(mode));  // the umask must not widen or narrow it
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const auto message = systemError("Cannot write", path);
            ::close(fd);
            ::unlink(tmp.c_str());
            throw std::runtime_error(message);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const auto message = systemError("Cannot write", path);
        ::unlink(tmp.c_str());
        throw std::runtime_error(message);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const auto message = systemError("Cannot replace", path);
        ::unlink(tmp.c_str());
        throw std::runtime_error(message);
    }
}

}  // namespace ini
