// A database server that stops answering (its process stopped with SIGSTOP)
// ends a run within the sender's time-outs, as a failure: an empty answer
// and exit code 1. The cash register waiting for the run is never held.
//
// The tests stop a server of their own (privateserver.h), never the one the
// other tests of the run share.

#include "dbfixture.h"
#include "regpost/config.h"
#include "support/privateserver.h"

#include <chrono>
#include <thread>

using namespace regpost_test;

namespace {

using regpost_test::PrintTo;
using testsupport::PrivateServer;
using Clock = std::chrono::steady_clock;

// Process start, signing and a busy machine, over the time-outs themselves.
constexpr auto kSlack = std::chrono::seconds(8);

class RegpostStalledServer : public RegpostDb {
protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateServer>("regpost_stall"); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        db::Connection c;
        c.connect(server->options());
        c.execute("delete from eet");
    }

    void configurePrivate(const Keys &eet = {})
    {
        const db::ConnectOptions &o = server->options();
        configure(eet, {{"IP", o.host},
                        {"Port", std::to_string(o.port)},
                        {"User", o.user},
                        {"Password", o.password},
                        {"Database", o.database}});
    }

    static db::ResultSet privateRows()
    {
        db::Connection c;
        c.connect(server->options());
        return c.query("select * from eet order by id");
    }

    static std::unique_ptr<PrivateServer> server;
};
std::unique_ptr<PrivateServer> RegpostStalledServer::server;

// The system accepts the connection for the stopped server; the greeting
// never comes. (One test for the three modes: each test starts a server.)
TEST_F(RegpostStalledServer, SilentFromTheStartEndsAfterTheConnectTimeOut)
{
    startSim();
    configurePrivate();
    struct Case {
        const char *what;
        std::string argument;
    };
    const Case cases[] = {{"sale", saleArgument("S/1")}, {"count", "2|true"}, {"re-send", "3|true"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regpost_test::Run run;
        Clock::duration took{};
        {
            const PrivateServer::Stall stall(server->pid());
            const auto start = Clock::now();
            run = folder.run(c.argument);
            took = Clock::now() - start;
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.answer(), "");
        EXPECT_NE(run.errors.find("neodpověděl do " + std::to_string(regpost::kDatabaseConnectTimeoutSeconds) + " s"),
                  std::string::npos)
            << run.errors;
        EXPECT_LT(took, std::chrono::seconds(regpost::kDatabaseConnectTimeoutSeconds) + kSlack);
    }
    EXPECT_TRUE(simLog().empty());
    EXPECT_EQ(privateRows().rowCount(), 0u);
}

// The server goes silent while EET's answer is on its way: the outcome
// cannot be written, the run ends one read time-out later, and the row
// tells that a send was under way, so that a re-send takes it.
TEST_F(RegpostStalledServer, SilentWhileEetAnswersEndsAfterTheReadTimeOut)
{
    constexpr int kDelayMs = 1500;
    eetsim_test::SimOptions o;
    o.delayMs = kDelayMs;
    startSim(o);
    configurePrivate({{"Timeout", "10000"}});

    const auto start = Clock::now();
    const auto started = folder.start(saleArgument("S/2-DELAY"));
    regpost_test::Run run;
    Clock::duration took{};
    {
        // The service logs the sale as it takes the request: the row is
        // stored and regpost waits for the answer.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (simLog().empty() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (simLog().size() != 1u) {
            ::kill(started.first, SIGKILL);
            folder.finish(started);
            FAIL() << "the request never reached the service";
        }
        const PrivateServer::Stall stall(server->pid());
        run = folder.finish(started);
        took = Clock::now() - start;
    }

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.answer(), "");
    EXPECT_NE(run.errors.find("neodpověděl do " + std::to_string(regpost::kDatabaseReadTimeoutSeconds) + " s"),
              std::string::npos)
        << run.errors;
    EXPECT_LT(took, std::chrono::milliseconds(kDelayMs) + std::chrono::seconds(regpost::kDatabaseReadTimeoutSeconds) +
                        kSlack);
    auto r = privateRows();
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.isNull("fik"));
    EXPECT_FALSE(r.isNull("dat_odesl"));
    EXPECT_NE(r.text("chyba").find("nebylo dokončeno"), std::string::npos) << r.text("chyba");
}

}  // namespace
