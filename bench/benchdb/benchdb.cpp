#include "benchdb.h"

#include "register/booksummary.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace benchdb {

namespace {

std::string ownFolder()
{
    // readlink writes no terminating zero, so the length comes from its result; a failure gives an
    // empty path.
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

}  // namespace

Options parseArguments(int argc, char **argv)
{
    Options o;
    o.rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // As the last argument, without a value, the option falls through to the rest.
        if (a == "--database" && i + 1 < argc)
            o.database = argv[++i];
        else if (a == "--lines" && i + 1 < argc)
            o.lines = std::stoll(argv[++i]);
        else
            o.rest.push_back(argv[i]);
    }
    return o;
}

db::ConnectOptions serverOptions(const std::string &database)
{
    auto env = [](const char *n, const char *d) {
        const char *v = std::getenv(n);
        // A variable that is set but empty counts as not set and takes the default.
        return std::string(v && *v ? v : d);
    };
    db::ConnectOptions o;
    o.host = env("POKLADNA_TEST_DB_HOST", "127.0.0.1");
    o.port = static_cast<unsigned>(std::stoul(env("POKLADNA_TEST_DB_PORT", "3306")));
    o.user = env("POKLADNA_TEST_DB_USER", "root");
    o.password = env("POKLADNA_TEST_DB_PASSWORD", "");
    o.database = database;
    o.compress = false;
    return o;
}

void prepare(const Options &options, const std::string &program)
{
    db::Connection admin;
    admin.connect(serverOptions(""));
    admin.execute("create database if not exists " + db::quoteIdentifier(options.database) +
                  " character set cp1250 collate cp1250_general_ci");
    db::Connection c;
    c.connect(serverOptions(options.database));
    bool ready = false;
    try {
        db::ResultSet r = c.query("select count(*) from pokladna");
        ready = r.next() && r.toInt(0, 0) >= options.lines;
    } catch (const db::Error &) {
    }
    if (ready) {
        registry::ensureBookSummary(c);
        return;
    }
    std::cerr << program << ": filling " << options.database << " with " << options.lines << " lines\n";
    std::ifstream schema(std::string(POKLADNA_SOURCE_DIR) + "/db/schema.sql");
    std::stringstream text;
    text << schema.rdbuf();
    c.executeScript(
        "drop table if exists pokladna, pokl_typd, pokl_eet, historiem, eet, pokl_souhrn, pokl_souhrn_stav");
    c.executeScript(text.str());

    const std::string gen = ownFolder() + "/pokladna-gen";
    const std::string count = std::to_string(options.lines);
    const char *argv[] = {gen.c_str(), "--database", options.database.c_str(), "--lines", count.c_str(), "--centres",
                          "10",        nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, gen.c_str(), nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        throw std::runtime_error("cannot start " + gen);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("pokladna-gen failed");
    // As the cash register does at its first start on the book.
    if (!registry::ensureBookSummary(c))
        throw std::runtime_error("the book summary could not be made");
}

}  // namespace benchdb
