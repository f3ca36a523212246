// A transaction that is whole or not at all: begun on construction, rolled
// back when the scope ends without commit() (an exception, an early return).
#pragma once

#include "db.h"

namespace db {

class Transaction {
public:
    // Throws db::Error when the connection has a transaction open already.
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws db::Error when the server refuses, or when a statement of the
    // transaction has ended it by itself (a change of a table's structure
    // commits what came before it, so the whole was never whole).
    void commit();

private:
    Connection &connection_;
    bool done_ = false;
};

}  // namespace db
