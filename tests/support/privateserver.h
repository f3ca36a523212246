#pragma once
// A MariaDB server of a test's own (scripts/db in a temporary folder), for a
// test that stops, restarts or stalls the server. The server of the test run
// is shared by the tests that run beside this one; stopped, it would hold
// them all up.

#include "support/testdb.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace testsupport {

class PrivateServer {
public:
    // Starts the server with an empty database of the install script; with
    // tls, it offers TLS with a certificate of a CA of its own (caFile()).
    explicit PrivateServer(const std::string &database, bool tls = false)
    {
        char pattern[] = "/tmp/pokladna-private-db-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("cannot make a folder for a private database server");
        dir_ = pattern;
        if (command("start '" + dir_ + "' --schema " + database + (tls ? " --tls" : "")) != 0) {
            const std::string log = testsupport::readFile(dir_ + "/db.log");
            remove();
            throw std::runtime_error("the private database server did not start: " + log);
        }
        try {
            std::map<std::string, std::string> env;
            std::ifstream in(dir_ + "/env");
            for (std::string line; std::getline(in, line);)
                if (const auto eq = line.find('='); eq != std::string::npos)
                    env[line.substr(0, eq)] = line.substr(eq + 1);
            options_.host = env.at("POKLADNA_TEST_DB_HOST");
            options_.port = static_cast<unsigned>(std::stoul(env.at("POKLADNA_TEST_DB_PORT")));
            options_.user = env.at("POKLADNA_TEST_DB_USER");
            options_.password = env.at("POKLADNA_TEST_DB_PASSWORD");
            options_.database = database;
            pid_ = std::stoi(testsupport::readFile(dir_ + "/mysqld.pid"));
            if (tls)
                caFile_ = env.at("POKLADNA_TEST_DB_SSLCA");
        } catch (...) {
            remove();
            throw;
        }
    }

    ~PrivateServer() { remove(); }

    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    const db::ConnectOptions &options() const { return options_; }
    const std::string &caFile() const { return caFile_; }

    // While one lives, the server's process is stopped (SIGSTOP): the
    // system still accepts its connections, the server answers nothing.
    class Stall {
    public:
        explicit Stall(pid_t pid) : pid_(pid)
        {
            if (::kill(pid_, SIGSTOP) != 0)
                throw std::runtime_error("cannot stop the private database server");
            // kill() returns before every thread has stopped; a busy machine
            // lets a thread answer one more statement unless this waits.
            for (int i = 0; i < 500 && !allThreadsStopped(); ++i)
                ::usleep(10000);
        }
        ~Stall() { ::kill(pid_, SIGCONT); }
        Stall(const Stall &) = delete;
        Stall &operator=(const Stall &) = delete;

    private:
        bool allThreadsStopped() const
        {
            namespace fs = std::filesystem;
            std::error_code ec;
            for (const fs::directory_entry &task :
                 fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
                std::ifstream stat(task.path() / "stat");
                std::string line;
                std::getline(stat, line);
                // The state follows the command name in parentheses.
                const std::size_t close = line.rfind(')');
                if (close == std::string::npos || close + 2 >= line.size())
                    continue;  // the thread has ended meanwhile
                const char state = line[close + 2];
                if (state != 'T' && state != 't')
                    return false;
            }
            return !ec;
        }

        pid_t pid_;
    };

    pid_t pid() const { return pid_; }

    // Shuts the server down as an administrator would; its data stays.
    void stop()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        if (command("stop '" + dir_ + "'") != 0)
            throw std::runtime_error("the private database server did not stop");
        pid_ = -1;
    }

    // Starts the stopped server again on its port.
    void start()
    {
        if (command("start '" + dir_ + "' --port " + std::to_string(options_.port)) != 0)
            throw std::runtime_error("the private database server did not start again: " +
                                     testsupport::readFile(dir_ + "/db.log"));
        pid_ = std::stoi(testsupport::readFile(dir_ + "/mysqld.pid"));
    }

private:
    void remove()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        command("stop '" + dir_ + "'");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    int command(const std::string &arguments) const
    {
        return std::system(
            ("'" + testsupport::sourceDir() + "/scripts/db' " + arguments + " >>'" + dir_ + "/db.log' 2>&1").c_str());
    }

    std::string dir_;
    db::ConnectOptions options_;
    std::string caFile_;
    pid_t pid_ = -1;
};

}  // namespace testsupport
