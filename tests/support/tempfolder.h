#pragma once
// A folder of a test's own, made under $TMPDIR (or /tmp) with a name nobody
// else holds, and removed with everything in it when the object goes: at the
// end of a test, and also when the constructor of the object that holds it
// throws halfway.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const std::string &prefix)
    {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
        if (ec)
            parent = "/tmp";
        std::string pattern = (parent / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder in " + parent.string());
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace testsupport
