// Round trips of the client with eet-sim over HTTPS.

#include "regclient/eetclient.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>

using regclient::EetClient;
using regclient::Outcome;

namespace {

// Sends sales from a real client to one eet-sim shared by the whole suite and compares the
// client's getters with the sim's log. A test calls configure, overrides what it needs, calls
// Odeslat and then reads the outcome, the FIK and Chyba. Because the log grows across tests,
// entries are told apart by receipt number, so a new test needs a number of its own. The receipt
// number also selects the sim's behaviour, as with TEMP-1 or DROP-1. The plain HTTP test starts a
// second sim to have a log to itself.
const std::regex
    kFik("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-4[0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}-[0-9a-fA-F]{2}");
// The offset is required: either Z or a signed hh:mm. A bare local time does not match.
const std::regex kDateTime("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+\\-]\\d\\d:\\d\\d)");

class RoundTrip : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The delay of 2000 ms lies between the two
    // time-outs in use: a client with 300 ms gives up on the slow receipt, while the usual 5000 ms
    // would wait it out.
    static void SetUpTestSuite()
    {
        eetsim_test::SimOptions o;
        o.delayMs = 2000;  // well past the short time-out below
        sim = std::make_unique<eetsim_test::EetSim>(o);
    }
    static void TearDownTestSuite() { sim.reset(); }

    // Fills in all that a successful sale needs, with the amounts at zero, so a test sets just the
    // values it is about. Settings made afterwards replace these. The caFile is for the TLS
    // connection; the CA for signed answers is always the sim's.
    static void configure(EetClient &c, const std::string &url, const std::string &caFile)
    {
        c.SetURL(url);
        c.Timeout(5000);
        c.DIC("CZ00000019");
        c.CertHeslo(testutil::kPlaygroundPassword);
        c.CertSb(eetsim_test::playgroundCertificate());
        c.ZjednodusenyRezim(false);
        c.Overeni(false);
        c.IDProvoz("273");
        c.IDPokl("/5546/RO24");
        c.CaSoubor(caFile);
        c.PodpisCA(eetsim_test::EetSim::signatureCaFile());
        for (const char *name :
             {"T_Zakl_DPH0", "T_Zakl_DPH1", "T_DPH1", "T_Zakl_DPH2", "T_DPH2", "T_Zakl_DPH3", "T_DPH3", "T_Cest_DPH",
              "T_Pou_DPH1", "T_Pou_DPH2", "T_Pou_DPH3", "T_Urc_Cerp", "T_Cerp_Zuct"})
            c.SetHodnota(name, "0.00");
    }
    static void configure(EetClient &c) { configure(c, sim->url(), sim->caFile()); }

    // What every attempt leaves behind, accepted or not.
    static void expectAttemptRecorded(const EetClient &c, const std::string &receipt)
    {
        // A signature of 256 bytes takes 86 Base64 groups of four characters, the last one padded:
        // 344.
        EXPECT_EQ(c.PKP().size(), 344u);
        // 40 hexadecimal digits of a SHA-1 in five groups of eight, with four hyphens between
        // them: 44.
        EXPECT_EQ(c.BKP().size(), 44u);
        // The bars on both sides make sure that the whole receipt number is one field of the
        // plaintext, not part of a longer one.
        EXPECT_NE(c.PKPPlain().find("|" + receipt + "|"), std::string::npos);
        EXPECT_EQ(c.UUIDZpravy().size(), 36u);
        // The UUID the client reports has to be the one in the message it built, or a failed
        // attempt could not be matched with its message later.
        EXPECT_NE(c.ZpravaXML().find(c.UUIDZpravy()), std::string::npos);
    }

    static std::unique_ptr<eetsim_test::EetSim> sim;
};
// Shared by the suite and empty until SetUpTestSuite runs. TearDownTestSuite resets it, so the sim
// stops there and not during the destruction of statics at exit.
std::unique_ptr<eetsim_test::EetSim> RoundTrip::sim;

TEST_F(RoundTrip, AcceptedSaleGetsFikAndReceptionTimeAndIsLogged)
{
    EetClient c;
    configure(c);
    c.SetHodnota("T_Zakl_DPH1", "1000");
    c.SetHodnota("T_DPH1", "210");
    const std::string returned = c.Odeslat(0, true, "ACC-1", "2017-01-10 10:00:00", "", "1210");

    EXPECT_EQ(c.outcome(), Outcome::Accepted) << c.Chyba();
    EXPECT_TRUE(std::regex_match(c.FIK(), kFik)) << c.FIK();
    EXPECT_EQ(returned, c.FIK());
    EXPECT_TRUE(std::regex_match(c.DatPrijeti(), kDateTime)) << c.DatPrijeti();
    EXPECT_EQ(c.Chyba(), "");
    expectAttemptRecorded(c, "ACC-1");

    // Other tests of the suite write to the same log, so this sale's lines are picked out by
    // receipt number before they are counted.
    std::vector<std::string> mine;
    for (const auto &line : sim->logLines())
        if (eetsim_test::splitTabs(line)[eetsim_test::kPoradCis] == "ACC-1")
            mine.push_back(line);
    ASSERT_EQ(mine.size(), 1u);
    const auto f = eetsim_test::splitTabs(mine[0]);
    // Fatal, because the checks below index the fields by position and would read past the end of
    // a shorter line.
    ASSERT_EQ(f.size(), static_cast<std::size_t>(eetsim_test::kLogFieldCount));
    EXPECT_EQ(f[eetsim_test::kFik], c.FIK());
    // The amounts were given as "1210", "1000" and "210"; the log shows them with the two decimals
    // they were sent with. The 0.00 further down was set by configure.
    EXPECT_EQ(f[eetsim_test::kCelkTrzba], "1210.00");
    EXPECT_EQ(f[eetsim_test::kZaklDan1], "1000.00");
    EXPECT_EQ(f[eetsim_test::kDan1], "210.00");
    EXPECT_EQ(f[eetsim_test::kCerpZuct], "0.00");
    EXPECT_EQ(f[eetsim_test::kPkp], c.PKP());
    EXPECT_EQ(f[eetsim_test::kBkp], c.BKP());
    EXPECT_EQ(f[eetsim_test::kIdProvoz], "273");
    EXPECT_EQ(f[eetsim_test::kPrvniZaslani], "true");
    EXPECT_EQ(f[eetsim_test::kUuidZpravy], c.UUIDZpravy());
}

TEST_F(RoundTrip, WarningsDoNotStopAcceptance)
{
    EetClient c;
    configure(c);
    // Replaces the tax number from configure. The sale is still accepted: the mismatch comes back
    // through Varovani, and Chyba stays empty.
    c.DIC("CZ12345678");  // not the certificate's
    c.Odeslat(0, true, "WARN-1", "2017-07-01 10:00:00", "", "10.00");
    EXPECT_EQ(c.outcome(), Outcome::Accepted) << c.Chyba();
    EXPECT_TRUE(std::regex_match(c.FIK(), kFik));
    EXPECT_TRUE(c.Varovani().starts_with("kod 1: ")) << c.Varovani();
    EXPECT_EQ(c.Chyba(), "");
}

TEST_F(RoundTrip, EveryFailureLeavesNoFikAndSaysWhy)
{
    struct Case {
        const char *what;
        const char *receipt;
        bool verification;
        int timeoutMs;
        Outcome outcome;
        const char *chybaHas;
    };
    // TEMP-1, HTTP500-1 and DROP-1 have the same settings, so the receipt number alone makes the
    // sim fail in different ways. VER-1 depends on the verification switch and DELAY-1 on the
    // short time-out. The last column is a piece of the expected error text.
    const Case cases[] = {
        {"verification mode", "VER-1", true, 5000, Outcome::Refused,
         "kod 0: Datovou zpravu evidovane trzby v overovacim modu se podarilo zpracovat"},
        {"temporary error", "TEMP-1", false, 5000, Outcome::Refused, "kod -1: "},
        {"HTTP 500", "HTTP500-1", false, 5000, Outcome::HttpError, "500"},
        {"dropped connection", "DROP-1", false, 5000, Outcome::NoAnswer, "bez odpovědi"},
        {"too slow", "DELAY-1", false, 300, Outcome::Timeout, "300 ms"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EetClient c;
        configure(c);
        c.Overeni(k.verification);
        c.Timeout(k.timeoutMs);
        EXPECT_EQ(c.Odeslat(0, true, k.receipt, "2017-07-01 10:00:00", "", "10.00"), "");
        EXPECT_EQ(c.outcome(), k.outcome) << c.Chyba();
        EXPECT_EQ(c.FIK(), "");
        EXPECT_EQ(c.DatPrijeti(), "");
        EXPECT_NE(c.Chyba().find(k.chybaHas), std::string::npos) << c.Chyba();
        // A refusal by the service must begin with its code, so that the code can be read off the
        // front of the text. For the other failures it is enough that the text contains the piece.
        if (std::string(k.chybaHas).starts_with("kod")) {
            EXPECT_TRUE(c.Chyba().starts_with(k.chybaHas)) << c.Chyba();
        }
        // The codes and the message must be there after a failure too, since they are made before
        // anything is sent.
        expectAttemptRecorded(c, k.receipt);
    }
    // None was registered, except the slow one, which the service did take
    // after the client had stopped waiting.
    for (const auto &line : sim->logLines())
        for (const char *receipt : {"VER-1", "TEMP-1", "HTTP500-1", "DROP-1"})
            EXPECT_NE(eetsim_test::splitTabs(line)[eetsim_test::kPoradCis], receipt);
}

TEST_F(RoundTrip, ServiceDownIsAConnectionFailure)
{
    EetClient c;
    // Takes a port where nothing listens, so that connecting fails at once. The rest of the URL is
    // in the usual form and passes the check for HTTPS.
    configure(c, "https://127.0.0.1:" + std::to_string(eetsim_test::unusedPort()) + "/eet/services/EETServiceSOAP/v3",
              sim->caFile());
    c.Odeslat(0, true, "DOWN-1", "2017-07-01 10:00:00", "", "10.00");
    EXPECT_EQ(c.outcome(), Outcome::ConnectionFailed) << c.Chyba();
    EXPECT_EQ(c.FIK(), "");
    EXPECT_FALSE(c.Chyba().empty());
    expectAttemptRecorded(c, "DOWN-1");
}

TEST_F(RoundTrip, ServerThatTheCaDoesNotVouchForIsRefused)
{
    testutil::TempDir dir;
    // Makes a self-signed CA that has nothing to do with the sim's certificate. It is a readable,
    // valid CA file, so the failure comes from checking the server and not from loading the file.
    testutil::run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=other-ca"
                  " -keyout '" +
                  (dir / "other.key") + "' -out '" + (dir / "other.pem") + "'");
    struct Case {
        const char *what;
        std::string caFile;
    };
    // With an empty path the client falls back on the system's CA store, which does not know the
    // sim's CA either.
    for (const Case &k : {Case{"another CA", dir / "other.pem"}, Case{"system store", ""}}) {
        SCOPED_TRACE(k.what);
        EetClient c;
        configure(c, sim->url(), k.caFile);
        c.Odeslat(0, true, "TLS-1", "2017-07-01 10:00:00", "", "10.00");
        EXPECT_EQ(c.outcome(), Outcome::TlsFailed) << c.Chyba();
        EXPECT_EQ(c.FIK(), "");
        EXPECT_NE(c.Chyba().find("TLS"), std::string::npos) << c.Chyba();
    }
}

// Over plain HTTP anyone on the way could read the sale and forge the FIK of
// the answer: such a URL is refused before anything goes out, with the codes
// made all the same (the receipt carries them without a FIK).
TEST_F(RoundTrip, SendsOnlyOverHttps)
{
    eetsim_test::SimOptions o;
    // A second sim without TLS, apart from the shared one, so that its empty log can show that no
    // sale arrived.
    o.https = false;
    eetsim_test::EetSim plain(o);
    ASSERT_TRUE(plain.url().starts_with("http://")) << plain.url();
    std::string upper = plain.url();
    upper.replace(0, 4, "HTTP");
    // Besides plain HTTP, this covers another scheme, an address with no scheme, and the right
    // scheme with no host after it.
    const std::string cases[] = {plain.url(), upper, "ftp://127.0.0.1/eet", "127.0.0.1:443/eet", "https://"};
    for (const std::string &url : cases) {
        SCOPED_TRACE(url);
        EetClient c;
        // The CA file is left empty because the URL is refused before a TLS connection would need
        // it.
        configure(c, url, "");
        EXPECT_EQ(c.Odeslat(0, true, "PLAIN-1", "2017-07-01 10:00:00", "", "10.00"), "");
        EXPECT_EQ(c.outcome(), Outcome::NotHttps) << c.Chyba();
        EXPECT_TRUE(c.Chyba().starts_with("chyba nastavení: URL služby EET \"" + url + "\"")) << c.Chyba();
        expectAttemptRecorded(c, "PLAIN-1");
    }
    EXPECT_TRUE(plain.logLines().empty());
}

TEST_F(RoundTrip, OneClientSendsManySalesAndRecoversAfterFailures)
{
    EetClient c;
    configure(c);
    // The first sale may open a connection; the second must not. The count read after it belongs
    // to the latest attempt, so 0 means that the open connection was used again.
    c.Odeslat(0, false, "SEQ-0", "2017-07-01 10:00:00", "", "1.00");
    c.Odeslat(0, false, "SEQ-00", "2017-07-01 10:00:00", "", "1.00");
    EXPECT_EQ(c.timing().newConnections, 0) << "the second sale should reuse the first one's connection";

    std::set<std::string> uuids, fiks;
    // Failures stand between successes on purpose. After SEQ-DROP the old connection is gone, so
    // SEQ-2 passes only if the client opens a new one. SEQ-3 shows that a refusal leaves nothing
    // behind that spoils the next sale.
    const std::pair<const char *, Outcome> sales[] = {{"SEQ-1", Outcome::Accepted},
                                                      {"SEQ-DROP", Outcome::NoAnswer},
                                                      {"SEQ-2", Outcome::Accepted},
                                                      {"SEQ-TEMP", Outcome::Refused},
                                                      {"SEQ-3", Outcome::Accepted}};
    for (const auto &[receipt, outcome] : sales) {
        SCOPED_TRACE(receipt);
        c.Odeslat(0, false, receipt, "2017-07-01 10:00:00", "", "1.00");
        uuids.insert(c.UUIDZpravy());
        EXPECT_EQ(c.outcome(), outcome) << c.Chyba();
        if (outcome == Outcome::Accepted)
            fiks.insert(c.FIK());
    }
    EXPECT_EQ(uuids.size(), 5u);  // a fresh UUID for every attempt
    // Three sales are accepted, and a FIK left over from an earlier one would collapse in the set
    // and give fewer.
    EXPECT_EQ(fiks.size(), 3u);
}

}  // namespace
