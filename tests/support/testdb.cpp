/*
 * Gives a test a database of its own on the server named by environment variables. serverOptions()
 * reads them anew on each call, and options() adds the database name. The constructor creates the
 * database over a short-lived admin connection, then opens connection_ inside it and runs the
 * script; the destructor drops the database over connection_.
 */
#include "testdb.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

std::string env(const char *name)
{
    // A variable set to nothing counts as missing.
    const char *v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string(name) +
                                 " is not set: run the tests through scripts/test, or start a server with "
                                 "scripts/db start DIR and export the variables of DIR/env");
    return v;
}

}  // namespace

db::ConnectOptions serverOptions()
{
    db::ConnectOptions o;
    o.host = env("POKLADNA_TEST_DB_HOST");
    o.port = static_cast<unsigned>(std::stoul(env("POKLADNA_TEST_DB_PORT")));
    o.user = env("POKLADNA_TEST_DB_USER");
    o.password = env("POKLADNA_TEST_DB_PASSWORD");
    o.connectTimeoutSeconds = 5;
    return o;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sourceDir()
{
    return POKLADNA_SOURCE_DIR;
}

TestDatabase::TestDatabase(const std::string &scriptPath)
{
    // Process id and counter keep names apart between and within processes: process 4711 makes
    // t4711_0, then t4711_1.
    static std::atomic<int> counter{0};
    name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    db::Connection admin;
    admin.connect(serverOptions());
    // A killed run can leave its database behind, and process ids come round again.
    admin.execute("drop database if exists " + db::quoteIdentifier(name_));
    admin.execute("create database " + db::quoteIdentifier(name_) + " character set cp1250 collate cp1250_general_ci");
    connection_.connect(options());
    connection_.executeScript(readFile(scriptPath));
}

TestDatabase::~TestDatabase()
{
    // An exception leaving the destructor would end the test program.
    try {
        connection_.execute("drop database if exists " + db::quoteIdentifier(name_));
    } catch (...) {
    }
}

db::ConnectOptions TestDatabase::options() const
{
    db::ConnectOptions o = serverOptions();
    o.database = name_;
    return o;
}

}  // namespace testsupport
