// A connection outlives its server's restart: the next statement opens it
// again, with the session set up as before. While the server is away each
// statement says so in Czech, and a transaction the loss cut short is
// never continued outside itself. The server is the test's own.

#include "db/transaction.h"
#include "support/privateserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::PrivateServer;

class DbReconnect : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateServer>("reconnect"); }
    static void TearDownTestSuite() { server.reset(); }

    static db::Connection open()
    {
        db::Connection c;
        c.connect(server->options());
        c.setSessionSetup({"set sql_mode=\"\""});
        return c;
    }

    static std::unique_ptr<PrivateServer> server;
};

std::unique_ptr<PrivateServer> DbReconnect::server;

bool english(const std::string &text)
{
    for (const char *clientText : {"gone away", "Lost connection", "Can't connect", "server at"})
        if (text.find(clientText) != std::string::npos)
            return true;
    return false;
}

TEST_F(DbReconnect, RestartedServerIsConnectedAgainWithTheSessionSetUp)
{
    db::Connection c = open();
    const auto session = [&c] {
        auto r = c.query("select @@session.sql_mode as mode, @@character_set_client as charset, "
                         "connection_id() as id");
        r.next();
        return r;
    };
    const auto before = session();
    const auto used = std::chrono::steady_clock::now();
    ASSERT_EQ(before.text("mode"), "");

    server->stop();
    server->start();
    // A connection idle for 2 s is asked before its next statement; a
    // restart quicker than that on an idle machine is not this case.
    std::this_thread::sleep_until(used + std::chrono::milliseconds(2100));
    const auto after = session();  // the statement after the restart just works
    EXPECT_NE(after.text("id"), before.text("id")) << "a new session";
    EXPECT_EQ(after.text("mode"), "") << "the session setup again";
    EXPECT_EQ(after.text("charset"), "utf8mb4");
    EXPECT_FALSE(c.isLost());
}

TEST_F(DbReconnect, ServerAwayIsSaidInCzechUntilItIsBack)
{
    db::Connection c = open();
    c.execute("create table if not exists seen (n int)");
    server->stop();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            c.query("select count(*) from seen");
            ADD_FAILURE() << "a statement without a server";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.code();
            EXPECT_NE(std::string(e.what()).find("Databázový server není dostupný"), std::string::npos) << e.what();
            EXPECT_FALSE(english(e.what())) << e.what();
        }
    }
    EXPECT_TRUE(c.isOpen()) << "still to be opened again";
    server->start();
    EXPECT_EQ(c.query("select count(*) from seen").toInt(0, 0), 0);
}

TEST_F(DbReconnect, TransactionCutShortIsOverUntilRolledBack)
{
    db::Connection c = open();
    c.execute("create table if not exists cut_lines (n int) engine=InnoDB");
    c.execute("delete from cut_lines");
    const auto id = c.query("select connection_id()").toInt(0, 0);
    {
        db::Transaction t(c);
        c.execute("insert into cut_lines values (1)");
        db::Connection admin = open();
        admin.execute("kill " + std::to_string(id));  // the session ends under the transaction
        for (const char *what : {"the statement that finds it gone", "a later statement"}) {
            SCOPED_TRACE(what);
            try {
                c.execute("insert into cut_lines values (2)");
                ADD_FAILURE() << "ran outside its transaction";
            } catch (const db::Error &e) {
                EXPECT_TRUE(e.isConnectionLost()) << e.code() << " " << e.what();
                EXPECT_FALSE(english(e.what())) << e.what();
            }
        }
        EXPECT_THROW(t.commit(), db::Error);
    }
    EXPECT_EQ(c.query("select count(*) from cut_lines").toInt(0, 0), 0) << "nothing of it stored";
}

}  // namespace
