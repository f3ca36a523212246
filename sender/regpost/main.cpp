// regpost: the EET sender. Started by the cash register once per task with
// one argument; answers in regpost_vysl.log beside the executable.

#include "app.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

int main(int argc, char **argv)
{
    // A connection the service drops must end in an answer, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "regpost: cesta k programu nelze zjistit: " << ec.message() << std::endl;
        return 1;
    }
    std::optional<std::string> argument;
    if (argc > 1)
        argument = argv[1];
    return regpost::run(argument, exe.parent_path(), std::cerr);
}
