#pragma once
// One run of the sender: the argument, the mode, the result file.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace regpost {

// argument: the first command-line parameter, if any. folder: the
// executable's folder (result file and regpost.ini). Failures are reported
// on `errors`. Returns the exit code.
int run(const std::optional<std::string> &argument, const std::filesystem::path &folder, std::ostream &errors);

}  // namespace regpost
