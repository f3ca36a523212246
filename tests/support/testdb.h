// A fresh database on the private test server (scripts/db), dropped again
// when the test is done. The server comes from the POKLADNA_TEST_DB_*
// variables that scripts/test sets.
#pragma once

#include "db/db.h"

#include <string>

namespace testsupport {

// Connection settings of the test server, without a database. Throws
// std::runtime_error when the variables are missing.
db::ConnectOptions serverOptions();

std::string readFile(const std::string &path);
std::string sourceDir();  // the project's root

class TestDatabase {
public:
    // Creates an empty database and runs the script (a path) in it;
    // the default is the install script db/schema.sql.
    explicit TestDatabase(const std::string &scriptPath = sourceDir() + "/db/schema.sql");
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const std::string &name() const { return name_; }
    db::ConnectOptions options() const;  // with the database set
    db::Connection &connection() { return connection_; }

private:
    std::string name_;
    db::Connection connection_;
};

}  // namespace testsupport
