// The connection over TLS against a server of the test's own that offers it
// (scripts/db --tls): what goes over the wire, the servers it refuses, and
// the further nodes it turns to when the one in use is away.

#include "db/db.h"
#include "support/certificates.h"
#include "support/cutproxy.h"
#include "support/privateserver.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A port of the loopback on which nothing listens.
unsigned deadPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // With the port left at 0, bind() is given a free one by the system. The socket never listens
    // and is closed before the number is returned, so a connection there is refused unless another
    // program takes the port in the meantime.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

std::string cipherOf(db::Connection &c)
{
    // The status belongs to the session that runs this query, and it is empty when the session is
    // not encrypted. Being an ordinary statement, it also makes a lost connection open again,
    // which the tests below rely on.
    db::ResultSet r = c.query("show session status like 'Ssl_cipher'");
    return r.next() ? r.text("Value") : std::string();
}

// Starts one TLS server for a whole suite and hands out options that connect to it. TlsRefused
// derives from this class but is a suite of its own, so it starts and stops its own server through
// the same pointer.
class Tls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new testsupport::PrivateServer("tlsdb", true); }
    static void TearDownTestSuite()
    {
        delete server_;
        // The next suite that uses this fixture sets the pointer again.
        server_ = nullptr;
    }

    static db::ConnectOptions tlsOptions()
    {
        db::ConnectOptions o = server_->options();
        // server_->options() alone gives a connection in clear. TLS is demanded here, with the
        // server's own CA as the one to check against.
        o.tls = true;
        o.tlsCaFile = server_->caFile();
        return o;
    }

    static testsupport::PrivateServer *server_;
};

testsupport::PrivateServer *Tls::server_ = nullptr;

TEST_F(Tls, NothingOfTheDataCrossesTheWireInClear)
{
    const std::string voucherText = "Nákup kancelářských potřeb 4711";
    const std::string certPassword = "tajne-heslo-certifikatu-0815";
    // Runs one identical session in clear or over TLS through a relay and returns the bytes that
    // passed, so the two results differ only in the encryption.
    const auto exchange = [&](bool tls) {
        testsupport::CutProxy wire(server_->options().port);
        db::ConnectOptions o = tls ? tlsOptions() : server_->options();
        // Only the port changes. The host stays the same, so the certificate still fits the name
        // connected to.
        o.port = wire.port();
        db::Connection c;
        c.connect(o);
        if (tls) {
            EXPECT_FALSE(cipherOf(c).empty());
        }
        c.execute("set sql_mode = ''");
        // Both runs use the same server and the first leaves its pokl_eet row behind. Without this
        // delete the second run would add another for centre 99.
        c.execute("delete from pokl_eet where stredisko = '99'");
        c.execute("insert into pokl_eet (stredisko, certheslo) values ('99', ?)", {db::text(certPassword)});
        c.execute("insert into pokladna (pokdoklad, cidok, cislo, stredisko, text) values ('T1', 1, 1, '99', ?)",
                  {db::text(voucherText)});
        // Reading the values back sends them over the wire in the other direction too, in the
        // server's answer.
        db::ResultSet back = c.query("select p.text, e.certheslo from pokladna p join pokl_eet e using (stredisko) "
                                     "where p.stredisko = '99'");
        EXPECT_TRUE(back.next());
        EXPECT_EQ(back.text("text"), voucherText);
        EXPECT_EQ(back.text("certheslo"), certPassword);
        c.execute("delete from pokladna where stredisko = '99'");
        // Closed before the record is read, so that it covers the whole session.
        c.close();
        return wire.relayed();
    };
    // The same exchange in clear shows what a listener would read.
    const std::string clear = exchange(false);
    // Proves that the relay records and that the search finds these texts. Without it, their
    // absence from the encrypted run would prove nothing.
    ASSERT_NE(clear.find(certPassword), std::string::npos);
    ASSERT_NE(clear.find("kancelářských"), std::string::npos);

    const std::string wire = exchange(true);
    // An empty or broken-off record would pass the searches below, so a minimum size is required
    // first.
    EXPECT_GT(wire.size(), 1000u);
    EXPECT_EQ(wire.find(certPassword), std::string::npos);
    EXPECT_EQ(wire.find("kancelářských"), std::string::npos);
    EXPECT_EQ(wire.find("4711"), std::string::npos);
    EXPECT_EQ(wire.find("pokl_eet"), std::string::npos);
    // The user name is part of the login, so its absence shows that encryption began before the
    // login was sent.
    EXPECT_EQ(wire.find(server_->options().user), std::string::npos) << "the login went in clear";
}

struct Refusal {
    const char *name;
    // Changes the options of a good TLS connection.
    void (*spoil)(db::ConnectOptions &o);
};

class TlsRefused : public Tls, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TlsRefused, ConnectionFailsSayingWhy)
{
    db::ConnectOptions o = tlsOptions();
    GetParam().spoil(o);
    db::Connection c;
    try {
        c.connect(o);
        ADD_FAILURE() << "connected to " << o.host << ":" << o.port;
    } catch (const db::Error &e) {
        // The refusal must be recognisable as one of TLS and not pass for a server that is merely
        // away.
        EXPECT_TRUE(e.isTlsRefused()) << e.what();
        EXPECT_NE(std::string(e.what()).find("(TLS)"), std::string::npos) << e.what();
        // Built from the options after spoil() has changed them, so the message has to name the
        // address actually tried.
        EXPECT_NE(std::string(e.what()).find(o.host + ":" + std::to_string(o.port)), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TlsRefused,
    ::testing::Values(
        // The certificate is issued by another CA.
        Refusal{"ForeignCa", [](db::ConnectOptions &o) { o.tlsCaFile = testcerts::Certificates::get().caPem(); }},
        // The certificate is good, but not for the name connected to: "127.1"
        // is 127.0.0.1 to the resolver, no name of the certificate.
        Refusal{"OtherName", [](db::ConnectOptions &o) { o.host = "127.1"; }},
        // The test run's server offers no TLS at all.
        Refusal{"ServerWithoutTls",
                [](db::ConnectOptions &o) {
                    // Address and login become those of the plain server, while tls and the CA
                    // file stay set: encryption is still demanded of a server that has none.
                    const db::ConnectOptions plain = testsupport::serverOptions();
                    o.host = plain.host;
                    o.port = plain.port;
                    o.user = plain.user;
                    o.password = plain.password;
                    o.database.clear();
                    // Without a socket path the connection has to go to the host and port set
                    // above.
                    o.unixSocket.clear();
                }}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(Tls, ReconnectAfterALostSessionIsTlsAgain)
{
    db::Connection c;
    c.connect(tlsOptions());
    db::Connection admin;
    admin.connect(server_->options());
    db::ResultSet id = c.query("select connection_id() as id");
    ASSERT_TRUE(id.next());
    admin.execute("kill connection " + std::to_string(id.toInt("id")));
    // The next statement finds the session gone and opens another.
    try {
        // Both outcomes are accepted: the statement may fail because its session has gone, or
        // already run on a new one. What matters is the session that follows.
        c.query("select 1");
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    EXPECT_FALSE(cipherOf(c).empty());
    db::ResultSet again = c.query("select connection_id() as id");
    ASSERT_TRUE(again.next());
    // A different id confirms that the cipher was read from a new session and not from the old
    // one.
    EXPECT_NE(again.toInt("id"), id.toInt("id"));
}

TEST_F(Tls, AnUnreachableNodeGivesWayToTheNextOne)
{
    db::ConnectOptions o = tlsOptions();
    // Taken before the port is overwritten below, as it is the only copy of the working address.
    const db::ServerAddress good{o.host, o.port};
    o.port = deadPort();
    const db::ServerAddress away{o.host, o.port};
    // The first fallback is dead as well, so the connection has to go on down the list and not
    // stop after one attempt.
    o.fallbacks = {db::ServerAddress{"127.0.0.1", deadPort()}, good};
    std::vector<std::pair<std::string, std::string>> told;
    db::Connection c;
    // Set before connect(), because the change of server happens during that call.
    c.setServerChanged([&](const db::ServerAddress &from, const db::ServerAddress &to) {
        told.emplace_back(from.toString(), to.toString());
    });
    c.connect(o);
    EXPECT_EQ(c.server(), good);
    EXPECT_TRUE(c.onFallback());
    EXPECT_FALSE(cipherOf(c).empty()) << "the fallback is verified and encrypted as the first would be";
    // One report, from the configured node straight to the one that answered; the dead node
    // between them is not mentioned.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, away.toString());
    EXPECT_EQ(told[0].second, good.toString());

    // None reachable: the first node's failure, with the others named.
    o.fallbacks = {db::ServerAddress{"127.0.0.1", deadPort()}};
    db::Connection none;
    try {
        none.connect(o);
        ADD_FAILURE() << "connected to nothing";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
        EXPECT_NE(std::string(e.what()).find(o.fallbacks[0].toString()), std::string::npos) << e.what();
    }
}

TEST_F(Tls, ALostNodeIsReplacedByTheNextAndToldOnce)
{
    // The relay plays the first node, and destroying it makes that node vanish while the real
    // server runs on as the second.
    auto node = std::make_unique<testsupport::CutProxy>(server_->options().port);
    db::ConnectOptions o = tlsOptions();
    o.port = node->port();
    const db::ServerAddress first{o.host, o.port};
    const db::ServerAddress second{o.host, server_->options().port};
    o.fallbacks = {second};
    int told = 0;
    db::Connection c;
    c.setServerChanged([&](const db::ServerAddress &from, const db::ServerAddress &to) {
        ++told;
        EXPECT_EQ(from, first);
        EXPECT_EQ(to, second);
    });
    c.connect(o);
    c.setSessionSetup({"set @station = 'K1'"});
    // Reaching the configured node is no change of server, so nothing is reported yet.
    EXPECT_EQ(told, 0);
    EXPECT_EQ(c.server(), first);

    node.reset();  // the node dies: its port refuses from now on
    std::string lost;
    try {
        // This statement may report the loss or already run on the second node. The test allows
        // either.
        c.query("select 1");
    } catch (const db::Error &e) {
        lost = e.what();
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    // @station lives only in a session, so K1 can be there only if the setup statements ran again
    // after the move.
    db::ResultSet r = c.query("select @station as s");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("s"), "K1") << "the session is set up on the new node";
    EXPECT_EQ(c.server(), second);
    EXPECT_FALSE(cipherOf(c).empty());
    c.query("select 2");
    // A further statement on the new node brings no second report.
    EXPECT_EQ(told, 1);
}

struct ListCase {
    const char *text;
    std::vector<db::ServerAddress> expected;  // empty with bad: refused
    bool bad = false;
};

TEST(ServerList, ReadsHostsAndPorts)
{
    // An entry without a port takes the default, 3399 here. IPv6 addresses need brackets, since
    // their own colons could not be told from the one before a port; the bare form is refused.
    // Blank entries are skipped, so " , " gives an empty list and no error.
    const std::vector<ListCase> cases = {
        {"", {}},
        {" , ", {}},
        {"db1:3307", {{"db1", 3307}}},
        {"10.0.0.5:3306, db3.firma.cz:3310", {{"10.0.0.5", 3306}, {"db3.firma.cz", 3310}}},
        {"db2", {{"db2", 3399}}},
        {"[fe80::1]:3307,[::1]", {{"fe80::1", 3307}, {"::1", 3399}}},
        {"db1:", {}, true},
        {"db1:0", {}, true},
        {"db1:65536", {}, true},
        {"db1:33a", {}, true},
        {"fe80::1", {}, true},
        {"db 1:3306", {}, true},
        {"db1;drop:3306", {}, true},
        {"[::1:3306", {}, true},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.text);
        // One bad entry makes the whole text an error; no partial list comes back.
        if (c.bad) {
            EXPECT_THROW(db::parseServerList(c.text, 3399), db::Error);
            continue;
        }
        EXPECT_EQ(db::parseServerList(c.text, 3399), c.expected);
    }
    // Writing an address puts the brackets back, so that the port can still be told apart.
    EXPECT_EQ((db::ServerAddress{"::1", 3306}.toString()), "[::1]:3306");
}

}  // namespace
