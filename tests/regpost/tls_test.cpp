// regpost's database connection over TLS (a server of the test's own with
// scripts/db --tls) and its further nodes: what it refuses says so on
// standard error, and nothing of the sale is stored elsewhere.

#include "dbfixture.h"

#include "support/certificates.h"
#include "support/privateserver.h"

#include <filesystem>

using namespace regpost_test;

namespace {

using regpost_test::PrintTo;

class RegpostTls : public RegpostDb {
protected:
    static void SetUpTestSuite() { server_ = new testsupport::PrivateServer("regposttls", true); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    // regpost.ini for the TLS server, its CA copied beside regpost.ini and
    // named relative to it.
    void configureTls(const Keys &mysql = {})
    {
        std::filesystem::copy_file(server_->caFile(), folder.ini().parent_path() / "db-ca.pem",
                                   std::filesystem::copy_options::overwrite_existing);
        const db::ConnectOptions &o = server_->options();
        Keys keys{{"IP", o.host}, {"Port", std::to_string(o.port)}, {"User", o.user},        {"Database", o.database},
                  {"SSL", "1"},   {"SSLCA", "db-ca.pem"},           {"Password", o.password}};
        for (const auto &[k, v] : mysql)
            keys.emplace_back(k, v);
        configure({}, keys);
    }

    static testsupport::PrivateServer *server_;
};

testsupport::PrivateServer *RegpostTls::server_ = nullptr;

TEST_F(RegpostTls, CountsOverAVerifiedConnection)
{
    configureTls();
    const auto run = folder.run("2|true");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.answer(), "0");
}

struct Refused {
    const char *name;
    Keys mysql;        // on top of a good TLS configuration
    const char *says;  // in the error line
};

class RegpostTlsRefused : public RegpostTls, public ::testing::WithParamInterface<Refused> {};

TEST_P(RegpostTlsRefused, TheRunFailsSayingWhyAndStoresNothing)
{
    startSim();
    Keys keys = GetParam().mysql;
    for (auto &[k, v] : keys)
        if (v == "<test server port>")
            v = std::to_string(database.options().port);
    configureTls(keys);
    const auto count = folder.run("2|true");
    EXPECT_EQ(count.exitCode, 1);
    EXPECT_EQ(count.answer(), "");
    EXPECT_NE(count.errors.find(std::string("regpost: ") + GetParam().says), std::string::npos) << count.errors;

    const auto sale = folder.run(saleArgument("2017/tls"));
    EXPECT_EQ(sale.exitCode, 1);
    EXPECT_TRUE(sim->logLines().empty());
    EXPECT_FALSE(rows().next());
    db::Connection c;
    c.connect(server_->options());
    db::ResultSet n = c.query("select count(*) as n from eet");
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.toInt("n"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegpostTlsRefused,
    ::testing::Values(Refused{"ForeignCa", {{"SSLCA", testcerts::Certificates::get().caPem()}}, "Šifrované spojení"},
                      Refused{"OtherName", {{"IP", "127.1"}}, "Šifrované spojení"},
                      // The test run's server, which offers no TLS.
                      Refused{"ServerWithoutTls", {{"Port", "<test server port>"}}, "Šifrované spojení"},
                      Refused{"MissingCaFile", {{"SSLCA", "no-such-ca.pem"}}, "Soubor"},
                      Refused{"SslNotAFlag", {{"SSL", "ano"}}, "klíč SSL"},
                      Refused{"BadFallback", {{"Zalozni", "db2:port"}}, "klíč Zalozni"}),
    caseName<Refused>);

TEST_F(RegpostTls, AnUnreachableServerGivesWayToTheNextNode)
{
    startSim();
    // The configured node is away; the TLS server is the second fallback.
    configureTls({{"Port", "1"}, {"Zalozni", "127.0.0.1:2, 127.0.0.1:" + std::to_string(server_->options().port)}});
    const auto run = folder.run(saleArgument("2017/zal"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.answer().size(), 39u) << "a FIK";
    db::Connection c;
    c.connect(server_->options());
    db::ResultSet r = c.query("select count(*) as n, max(fik) as fik from eet where uctenka_cislo = '2017/zal'");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.toInt("n"), 1);
    EXPECT_EQ(r.text("fik"), run.answer());
    c.execute("delete from eet");
}

}  // namespace
