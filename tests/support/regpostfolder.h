#pragma once
// Runs the real regpost executable from a folder of its own (it finds
// regpost.ini and writes regpost_vysl.log beside itself) and checks after
// every run what must hold for all of them: regpost.ini untouched and none
// of its secrets on standard error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef REGPOST_BINARY
#error "REGPOST_BINARY must name the regpost executable (link support_regpost)"
#endif

namespace regpost_test {

inline std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Run {
    int exitCode = -1;
    std::string resultFile;  // raw bytes of regpost_vysl.log
    std::string errors;      // standard error

    // The answer line without its CR LF; the test fails when the file is not
    // exactly one CR LF terminated line.
    std::string answer() const
    {
        const auto end = resultFile.find("\r\n");
        EXPECT_TRUE(end != std::string::npos && end + 2 == resultFile.size())
            << "result file is not one CR LF line: [" << resultFile << "]";
        return resultFile.substr(0, end);
    }
};

// Name of a parameterised case: its `name` member.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case> &p)
{
    return p.param.name;
}

// Cases print as their name (in test lists and CTest names).
template <class Case>
requires requires(const Case &c)
{
    std::string(c.name);
}
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// INI text from sections of key=value pairs; std::nullopt drops a key.
using Keys = std::vector<std::pair<std::string, std::optional<std::string>>>;
inline std::string iniText(const std::vector<std::pair<std::string, Keys>> &sections)
{
    std::string out;
    for (const auto &[name, keys] : sections) {
        out += "[" + name + "]\r\n";
        for (const auto &[k, v] : keys)
            if (v)
                out += k + "=" + *v + "\r\n";
    }
    return out;
}

class RegpostFolder {
public:
    RegpostFolder()
    {
        char pattern[] = "/tmp/regpost-test-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        try {
            std::filesystem::create_directories(root_ / "bin");
            std::filesystem::create_directories(root_ / "work");
            std::filesystem::copy_file(REGPOST_BINARY, binary());
        } catch (...) {
            // No destructor runs for a half-made object: the folder goes here.
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
            throw;
        }
    }
    ~RegpostFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    RegpostFolder(const RegpostFolder &) = delete;
    RegpostFolder &operator=(const RegpostFolder &) = delete;

    std::filesystem::path binary() const { return root_ / "bin" / "regpost"; }
    std::filesystem::path ini() const { return root_ / "bin" / "regpost.ini"; }
    std::filesystem::path resultFile() const { return root_ / "bin" / "regpost_vysl.log"; }
    // The working directory of the runs: nothing may land there.
    std::filesystem::path workDir() const { return root_ / "work"; }

    // Writes regpost.ini readable and writable for the owner only.
    void writeIni(const std::string &text)
    {
        std::filesystem::remove(ini());
        const int fd = ::open(ini().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write regpost.ini");
        ::close(fd);
        secrets_.clear();
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            for (const char *key : {"Password=", "CertHeslo="})
                if (line.rfind(key, 0) == 0 && line.size() > std::string(key).size())
                    secrets_.push_back(line.substr(std::string(key).size()));
        }
    }
    void removeIni() { std::filesystem::remove(ini()); }

    // Runs regpost with the argument (none when nullopt) and extra
    // environment "NAME=value" entries. A stale answer is left in the result
    // file first, so a run that does not replace it shows.
    Run run(const std::optional<std::string> &argument, const std::vector<std::string> &env = {}) const
    {
        const auto pid = start(argument, env);
        return finish(pid);
    }

    // For runs side by side: start(), then finish() each.
    std::pair<pid_t, std::filesystem::path> start(const std::optional<std::string> &argument,
                                                  const std::vector<std::string> &env = {}) const
    {
        {
            std::ofstream stale(resultFile(), std::ios::binary | std::ios::trunc);
            stale << "stale answer of an earlier run\r\n";
        }
        iniBefore_ = std::filesystem::exists(ini()) ? std::optional(readAll(ini())) : std::nullopt;
        const auto errFile = root_ / ("stderr-" + std::to_string(++runs_));
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (::chdir(workDir().c_str()) != 0)
                ::_exit(126);
            const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            for (const auto &e : env)
                ::putenv(const_cast<char *>(e.c_str()));
            const std::string exe = binary().string();
            std::vector<char *> argv{const_cast<char *>(exe.c_str())};
            if (argument)
                argv.push_back(const_cast<char *>(argument->c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        return {pid, errFile};
    }

    Run finish(const std::pair<pid_t, std::filesystem::path> &started) const
    {
        const auto [pid, errFile] = started;
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "regpost did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Run r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.resultFile = readAll(resultFile());
        r.errors = readAll(errFile);

        // regpost.ini is never written by the sender.
        if (iniBefore_) {
            EXPECT_EQ(readAll(ini()), *iniBefore_) << "regpost.ini changed";
            struct stat st {};
            ::stat(ini().c_str(), &st);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        } else {
            EXPECT_FALSE(std::filesystem::exists(ini())) << "regpost.ini created";
        }
        for (const auto &s : secrets_)
            EXPECT_EQ(r.errors.find(s), std::string::npos) << "a secret of regpost.ini reached stderr";
        EXPECT_TRUE(std::filesystem::is_empty(workDir())) << "regpost wrote into its working directory";
        return r;
    }

private:
    std::filesystem::path root_;
    std::vector<std::string> secrets_;
    mutable std::optional<std::string> iniBefore_;
    mutable int runs_ = 0;
};

}  // namespace regpost_test
