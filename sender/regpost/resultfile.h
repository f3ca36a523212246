#pragma once
// regpost_vysl.log: one line with the answer, CR LF, replaced on every write.

#include <filesystem>
#include <string_view>

namespace regpost {

class ResultFile {
public:
    explicit ResultFile(std::filesystem::path path) : path_(std::move(path)) {}

    // Replaces the file with the answer and CR LF. Throws std::runtime_error
    // when the file cannot be written.
    void write(std::string_view answer) const;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace regpost
