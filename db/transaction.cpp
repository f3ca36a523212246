/*
 * Binds a connection's transaction to a scope; done_ tells the destructor that nothing is left to
 * undo.
 */
#include "transaction.h"

namespace db {

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    connection_.beginTransaction();
}

Transaction::~Transaction()
{
    if (done_ || !connection_.isOpen())
        return;
    try {
        connection_.rollback();
    } catch (const Error &) {
        // A lost connection rolls back on the server by itself.
    }
}

void Transaction::commit()
{
    if (done_)
        throw Error("The transaction is over already");
    if (!connection_.inTransaction()) {
        // Set before the throw, since there is no transaction left to roll back.
        done_ = true;
        throw Error("The transaction was ended early by a statement that commits by itself");
    }
    connection_.commit();
    done_ = true;
}

}  // namespace db
