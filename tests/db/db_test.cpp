/*
 * Exercises the database layer against a real server: values sent and read back, script splitting,
 * error codes, time-outs, transactions and identifier quoting. TestDatabase supplies a connection
 * and the pokladna table; where a test needs a second view or a session it can break, it opens
 * another db::Connection from the same options. Expected failures are caught by hand where the
 * code or message matters and by EXPECT_THROW where the refusal is enough. The time-out and
 * transaction tests run tables of lambdas, so that each case passes through the same checks.
 */
#include "db/db.h"
#include "db/transaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

using testsupport::TestDatabase;

namespace {

TEST(DbValues, TextIsStoredVerbatimWhateverItHolds)
{
    TestDatabase t;
    auto &c = t.connection();
    // Holds quotes, a statement separator, a comment start and a placeholder. The source's \\n is
    // a backslash followed by n, two characters; if the server took it for an escape, the
    // comparison would fail.
    const std::string hostile = "O'Brien \"a\" \\n; drop table pokladna; -- ?";
    const std::string czech = "Příliš žluťoučký kůň – HOTOVĚ";
    c.execute("insert into pokladna (text, identifik, zedne) values (?, ?, ?)",
              {db::text(hostile), db::text(czech), db::DateTime{2017, 1, 10, 0, 0, 0, true}});

    // Read back over both protocols: prepared (with a parameter) and text.
    auto viaStatement = c.query("select text, identifik from pokladna where id = ?", {db::integer(1)});
    // The first insert into the fresh table received id 1.
    ASSERT_TRUE(viaStatement.next());
    EXPECT_EQ(viaStatement.text("text"), hostile);
    EXPECT_EQ(viaStatement.text("IDENTIFIK"), czech);  // names compare without case

    auto viaText = c.query("select text, identifik from pokladna");
    ASSERT_TRUE(viaText.next());
    EXPECT_EQ(viaText.text("text"), hostile);
    EXPECT_EQ(viaText.text("identifik"), czech);
    // The table is still there, so the drop statement inside the text was stored and not run.
    EXPECT_EQ(c.query("show tables like 'pokladna'").rowCount(), 1u);
}

TEST(DbValues, TypedParametersAndNullDistinguishedFromEmpty)
{
    TestDatabase t;
    auto &c = t.connection();
    c.execute("insert into pokladna (cislo, kc, zedne, datum, platba, ucet1) values (?, ?, ?, ?, ?, ?)",
              {db::integer(3), db::number(1234.5), db::DateTime{2016, 12, 31, 0, 0, 0, true},
               db::DateTime{2016, 12, 31, 18, 0, 0, false}, db::text(""), db::null()});
    EXPECT_EQ(c.lastInsertId(), 1u);

    // A query with parameters goes through a prepared statement and one without goes as text. The
    // two deliver values in different forms, and callers must not notice which was used.
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared" : "text");
        auto r = prepared ? c.query("select * from pokladna where id = ?", {db::integer(1)})
                          : c.query("select * from pokladna where id = 1");
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.toInt("cislo"), 3);
        EXPECT_DOUBLE_EQ(r.toDouble("kc"), 1234.5);
        // The last field of DateTime marks a date without a time. It decides whether the value
        // reads as "2016-12-31" or carries " 18:00:00" as well.
        EXPECT_EQ(r.text("zedne"), "2016-12-31");
        EXPECT_EQ(r.text("datum"), "2016-12-31 18:00:00");
        EXPECT_EQ(*r.toDateTime("datum"), (db::DateTime{2016, 12, 31, 18, 0, 0, false}));
        // An empty string is a value and stays one. ucet1 was given as null, and datumzauct was
        // not named in the insert at all; both must read as null.
        EXPECT_FALSE(r.isNull("platba"));
        EXPECT_EQ(r.text("platba"), "");
        EXPECT_TRUE(r.isNull("ucet1"));
        EXPECT_TRUE(r.isNull("datumzauct"));
        EXPECT_FALSE(r.next());
    }

    // A sum over no rows is NULL and reads as 0.
    auto none = c.query("select sum(kc) as cell from pokladna where stredisko = ?", {db::text("99")});
    // A sum without grouping returns one row even when nothing matches, so next() succeeds and
    // only the cell is null.
    ASSERT_TRUE(none.next());
    EXPECT_TRUE(none.isNull("cell"));
    EXPECT_EQ(none.toDouble("cell"), 0.0);
}

TEST(DbValues, LargeResultKeepsEveryCell)
{
    TestDatabase t;
    auto &c = t.connection();
    c.execute("create table big (n int, s varchar(300))");
    // seq_1_to_20000 is a virtual table of MariaDB's sequence engine. Row seq holds seq % 300
    // copies of one letter, so neighbouring cells differ in length and the lengths fall back to 0
    // every 300 rows.
    c.execute("insert into big select seq, repeat(char(65 + seq % 26), seq % 300) from seq_1_to_20000");
    auto r = c.query("select n, s from big order by n");
    ASSERT_EQ(r.rowCount(), 20000u);
    // Row numbers count from 0 and n from 1. Row 299 has n = 300 and so an empty string; row 12345
    // has n = 12346, which gives 46 times 'W' (12346 % 300 = 46, 12346 % 26 = 22).
    for (std::size_t row : {0u, 1u, 299u, 12345u, 19999u}) {
        const auto n = r.toInt(row, 0);
        EXPECT_EQ(n, static_cast<std::int64_t>(row) + 1);
        EXPECT_EQ(r.text(row, 1), std::string(static_cast<std::size_t>(n % 300), static_cast<char>('A' + n % 26)));
    }
}

TEST(DbScripts, RunsStatementsInOrderWithParametersAcrossThem)
{
    TestDatabase t;
    auto &c = t.connection();
    // Values are dealt out across the whole script: the first insert takes two, the second one and
    // the update the last two. The semicolons in the comments, in 'x;y' and inside a bound value
    // must not end a statement.
    c.executeScript("create table w (a int, b varchar(20));\n"
                    "insert into w values (?, ?); -- a comment; with a semicolon\n"
                    "insert into w values (?, 'x;y');\n"
                    "/* ; */ update w set b = ? where a = ?;",
                    {db::integer(1), db::text("one; two"), db::integer(2), db::text("changed"), db::integer(2)});
    auto r = c.query("select a, b from w order by a");
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(r.text(0, 1), "one; two");
    EXPECT_EQ(r.text(1, 1), "changed");

    // Both directions are refused: two placeholders with one value, and a value that no
    // placeholder takes.
    EXPECT_THROW(c.executeScript("select ?; select ?", {db::integer(1)}), db::Error);
    EXPECT_THROW(c.executeScript("select 1", {db::integer(1)}), db::Error);
}

TEST(DbScripts, SplitsOnlyOutsideQuotesAndComments)
{
    struct Case {
        const char *script;
        // Pieces come back trimmed and empty ones are dropped. A comment stays attached to its
        // statement, but a piece that is nothing but a comment yields no statement. As in MySQL,
        // "--" opens a comment only when white space follows, so 5--3 is still arithmetic.
        std::vector<std::string> statements;
    } cases[] = {
        {"a;b", {"a", "b"}},
        {"  a ;\r\n ; b;  ", {"a", "b"}},
        {"select ';' ; select \";\"", {"select ';'", "select \";\""}},
        {"select 'it''s;' ; x", {"select 'it''s;'", "x"}},
        {"select 'a\\';b'", {"select 'a\\';b'"}},
        {"select `we;ird`", {"select `we;ird`"}},
        {"-- only; a comment\nselect 1", {"-- only; a comment\nselect 1"}},
        {"select 1 # trailing; comment", {"select 1 # trailing; comment"}},
        {"-- nothing here;", {}},
        {"select 5--3; select 2", {"select 5--3", "select 2"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::splitScript(c.script), c.statements) << c.script;
    // Only the first and the last question mark count. The others stand in single quotes, in
    // double quotes and in a comment that ends at the line break.
    EXPECT_EQ(db::countPlaceholders("select ?, '?', \"?\" -- ?\n, ?"), 2u);
}

TEST(DbErrors, CarryTheServersMessageAndCode)
{
    TestDatabase t;
    try {
        t.connection().query("select * from missing_table");
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), 1146u);
        EXPECT_NE(std::string(e.what()).find("missing_table"), std::string::npos);
    }
    try {
        t.connection().query("select * from pokladna where id = ? and", {db::integer(1)});
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), 1064u);
    }
    // Two values for one placeholder are refused too, on the prepared path.
    EXPECT_THROW(t.connection().query("select ?", {db::integer(1), db::integer(2)}), db::Error);

    db::ConnectOptions wrong = testsupport::serverOptions();
    // The user stays valid, so the server itself turns the login down. The message must not repeat
    // the password that was tried.
    wrong.password += "-wrong";
    db::Connection c;
    try {
        c.connect(wrong);
        FAIL() << "connected";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), 1045u);
        EXPECT_EQ(std::string(e.what()).find(wrong.password), std::string::npos);
    }
    // A connection that was never established stays closed, and a statement on it throws instead
    // of connecting by itself.
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.query("select 1"), db::Error);
}

// A server that stops answering must end in an error, not a program that
// waits for ever. SLEEP() on the server is a silent server for as long as it
// lasts; a port that accepts connections but never greets is a stopped one.
TEST(DbConnection, SilentServerEndsInATimeOutError)
{
    TestDatabase t;
    db::ConnectOptions o = t.options();
    // The limit must be well below the 4 seconds the server sleeps. Otherwise the statement would
    // simply finish and no time-out would be seen.
    o.readTimeoutSeconds = 1;
    o.writeTimeoutSeconds = 1;
    struct Case {
        const char *what;
        std::function<void(db::Connection &)> statement;
    };
    // Three routes through the layer: a text query, a prepared query and a statement that returns
    // no rows. Each has to honour the limit.
    const Case cases[] = {
        {"text protocol", [](db::Connection &c) { c.query("select sleep(4)"); }},
        {"prepared statement", [](db::Connection &c) { c.query("select sleep(?)", {db::integer(4)}); }},
        {"statement without rows", [](db::Connection &c) { c.execute("do sleep(?)", {db::integer(4)}); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        db::Connection c;
        // Each case opens its own connection, because the time-out spoils the session it happens
        // in.
        c.connect(o);
        // Short limits leave ordinary statements alone.
        EXPECT_EQ(c.query("select ? as n", {db::integer(7)}).toInt(0, 0), 7);
        try {
            k.statement(c);
            ADD_FAILURE() << "the statement waited for the server";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.code(), 2013u) << e.what();
            // The message names the limit that was exceeded, here 1 s.
            EXPECT_NE(std::string(e.what()).find("neodpověděl do 1 s"), std::string::npos) << e.what();
        }
    }

    // Listening, never greeting: the connect time-out ends the wait.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the system picks a free one at bind(); getsockname() then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // The system completes the TCP handshake for a listening socket even though accept() is never
    // called. The client therefore gets its connection and then waits for a greeting that does not
    // come.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len), 0);
    o.host = "127.0.0.1";
    o.port = ntohs(a.sin_port);
    o.connectTimeoutSeconds = 1;
    db::Connection c;
    try {
        c.connect(o);
        ADD_FAILURE() << "connected to a server that never greeted";
    } catch (const db::Error &e) {
        EXPECT_NE(std::string(e.what()).find("neodpověděl do 1 s"), std::string::npos) << e.what();
    }
    ::close(listener);
    EXPECT_FALSE(c.isOpen());
}

TEST(DbConnection, RefusesToWaitWithoutLimit)
{
    // Pointers to the three limit members let one loop set each of them to zero in turn. The
    // options are fetched anew every time, so the other two limits keep their normal values.
    for (unsigned db::ConnectOptions::*limit :
         {&db::ConnectOptions::connectTimeoutSeconds, &db::ConnectOptions::readTimeoutSeconds,
          &db::ConnectOptions::writeTimeoutSeconds}) {
        db::ConnectOptions o = testsupport::serverOptions();
        o.*limit = 0;
        db::Connection c;
        EXPECT_THROW(c.connect(o), db::Error);
        EXPECT_FALSE(c.isOpen());
    }
}

TEST(DbConnection, SpeaksUtf8mb4WithoutCompressionOnThisMachine)
{
    TestDatabase t;
    auto r = t.connection().query("select @@character_set_client as c, @@character_set_results as r");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("c"), "utf8mb4");
    EXPECT_EQ(r.text("r"), "utf8mb4");

    // Compression was asked for. Without this check, OFF below might only mean that nobody had
    // requested it.
    ASSERT_TRUE(t.options().compress);
    auto status = t.connection().query("show session status like 'Compression'");
    ASSERT_TRUE(status.next());
    EXPECT_EQ(status.text("Value"), "OFF");
}

void addLine(db::Connection &c, const char *text)
{
    // Starts and ends no transaction itself: outside one the line is committed at once, inside one
    // it shares the transaction's fate.
    c.execute("insert into pokladna (text, zedne) values (?, ?)",
              {db::text(text), db::DateTime{2017, 1, 10, 0, 0, 0, true}});
}

// What another workstation sees of pokladna: only what was committed.
std::int64_t committedLines(const TestDatabase &t)
{
    // A session sees its own uncommitted lines, so the count has to come from another one. A new
    // connection for each call also carries no older snapshot.
    db::Connection other;
    other.connect(t.options());
    return other.query("select count(*) as n from pokladna").toInt(0, 0);
}

TEST(DbTransaction, CommittedWholeOrNotAtAll)
{
    struct Case {
        const char *way;
        // A body must have destroyed its Transaction by the time it returns or throws, since the
        // counts are taken straight afterwards.
        std::function<void(db::Connection &)> body;  // two inserts, then leaves its scope this way
        std::int64_t kept;
    };
    const auto twoLines = [](db::Connection &c) {
        addLine(c, "first");
        addLine(c, "second");
    };
    const Case cases[] = {
        {"commit",
         [&](db::Connection &c) {
             db::Transaction t(c);
             twoLines(c);
             t.commit();
         },
         2},
        {"early return",
         [&](db::Connection &c) {
             db::Transaction t(c);
             twoLines(c);
             // The connection is open here, so the return is taken and the Transaction is
             // destroyed without commit().
             if (c.isOpen())
                 return;
             t.commit();
         },
         0},
        {"exception of the layer",
         [&](db::Connection &c) {
             db::Transaction t(c);
             twoLines(c);
             // Throws after both inserts have succeeded; unwinding destroys the Transaction, which
             // must take them back.
             c.execute("insert into missing_table values (1)");
             t.commit();
         },
         0},
        {"exception of the caller",
         [&](db::Connection &c) {
             db::Transaction t(c);
             twoLines(c);
             throw std::runtime_error("refused");
         },
         0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.way);
        // A new database for each case, so that the counts start from zero.
        TestDatabase t;
        auto &c = t.connection();
        try {
            // Two of the cases throw on purpose. The exception itself is not judged, only what it
            // leaves in the table.
            k.body(c);
        } catch (const std::exception &) {
        }
        EXPECT_EQ(committedLines(t), k.kept);
        EXPECT_FALSE(c.inTransaction());
        // The connection works on without a transaction left open.
        addLine(c, "after");
        // Were a transaction still open, this line would be invisible to the other connection.
        // After the commit case the count is 3, after the others 1.
        EXPECT_EQ(committedLines(t), k.kept + 1);
    }
}

TEST(DbTransaction, RefusesWhatWouldNotBeWhole)
{
    TestDatabase t;
    auto &c = t.connection();
    {
        db::Transaction outer(c);
        addLine(c, "outer");
        // A second begin would commit the first half silently.
        EXPECT_THROW(db::Transaction inner(c), db::Error);
        // The refused inner transaction must leave the outer one running, still able to roll back
        // its line.
        EXPECT_TRUE(c.inTransaction());
    }
    EXPECT_EQ(committedLines(t), 0);

    {
        db::Transaction ddl(c);
        addLine(c, "before");
        c.execute("create table w (a int)");  // commits the insert by itself
        // The server ended the transaction at the create, so commit() has to report that the work
        // was not kept as a unit.
        EXPECT_THROW(ddl.commit(), db::Error);
    }
    // The one line is "before", committed by the create table and beyond the reach of a rollback.
    EXPECT_EQ(committedLines(t), 1);

    db::Transaction twice(c);
    twice.commit();
    EXPECT_THROW(twice.commit(), db::Error);
}

TEST(DbTransaction, LostConnectionLeavesNothingBehind)
{
    TestDatabase t;
    // The transaction runs on a connection of its own, because the one in TestDatabase is needed
    // to kill it.
    db::Connection c;
    c.connect(t.options());
    const auto id = c.query("select connection_id()").toInt(0, 0);
    {
        db::Transaction tx(c);
        addLine(c, "lost");
        t.connection().execute("kill " + std::to_string(id));
        EXPECT_THROW(tx.commit(), db::Error);
    }  // the rollback fails quietly: the server has rolled back already
    EXPECT_EQ(committedLines(t), 0);
}

TEST(DbIdentifiers, OnlyPlainNamesAreQuoted)
{
    EXPECT_EQ(db::quoteIdentifier("_pokl05"), "`_pokl05`");
    // 60 characters are still accepted and 61, tried at the end, are not.
    EXPECT_EQ(db::quoteIdentifier(std::string(60, 'a')), "`" + std::string(60, 'a') + "`");
    // A name cannot be bound as a parameter and has to go into the SQL text. So anything beyond
    // plain ASCII letters, digits and underscores is refused, not escaped, and so is the empty
    // name.
    for (const char *bad : {"", "_pokl 1", "_pokl`x", "_pokl;drop", "_pokl-1", "_poklč", "a.b"})
        EXPECT_THROW(db::quoteIdentifier(bad), db::Error) << bad;
    EXPECT_THROW(db::quoteIdentifier(std::string(61, 'a')), db::Error);
}

TEST(DbDateTime, ParsesTheForms)
{
    EXPECT_EQ(*db::DateTime::parse("2017-01-10T10:00:01"), (db::DateTime{2017, 1, 10, 10, 0, 1, false}));
    EXPECT_EQ(*db::DateTime::parse("2017-01-10"), (db::DateTime{2017, 1, 10, 0, 0, 0, true}));
    // Parsing is strict: single digits, day-first order, missing seconds and a foreign separator
    // each give no value instead of a guess.
    for (const char *bad : {"", "2017-1-10", "10.01.2017", "2017-01-10 10:00", "2017-01-10x10:00:01"})
        EXPECT_FALSE(db::DateTime::parse(bad).has_value()) << bad;
}

}  // namespace
