// eet-sim as an independent judge of requests, and as a server.

#include "regclient/codes.h"
#include "regclient/credentials.h"
#include "regclient/eetclient.h"
#include "regclient/formats.h"
#include "regclient/message.h"
#include "regclient/signer.h"
#include "regclient/transport.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <thread>

using namespace regclient;

namespace {

// The pattern fixes 8-4-4-4-12 lowercase hex digits plus a two-digit tail, with 4 leading the
// third group and 8, 9, a or b leading the fourth. It is applied with regex_match, so extra
// characters at either end fail. The column index of the same name is always written
// eetsim_test::kFik.
const std::regex kFik("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}-[0-9a-f]{2}");

// What the service answered, read straight from the SOAP answer.
struct Verdict {
    long status = 0;
    // Stays empty when the answer has no Chyba element, but also when the body could not be
    // parsed. An empty kod therefore proves acceptance only together with a fik or an entry in the
    // log.
    std::optional<int> kod;
    std::string fik;
    std::set<int> warnings;
    std::string schemaProblem;  // the answer's Odpoved against the schema
};

// Takes the verdict from the raw body with libxml2, independently of the client's own answer
// parser. A body that does not parse yields a Verdict with just the HTTP status set.
Verdict read(const HttpResult &http)
{
    Verdict v;
    v.status = http.status;
    testutil::Doc doc(
        xmlReadMemory(http.body.data(), static_cast<int>(http.body.size()), "a.xml", nullptr, XML_PARSE_NONET),
        &xmlFreeDoc);
    if (!doc)
        return v;
    const char *eet = "http://fs.mfcr.cz/eet/schema/v3";
    const xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (const xmlNodePtr odpoved = testutil::findElement(root, eet, "Odpoved"))
        v.schemaProblem = testutil::schemaErrors(odpoved);
    if (const xmlNodePtr chyba = testutil::findElement(root, eet, "Chyba"))
        v.kod = std::stoi(testutil::attributes(chyba)["kod"]);
    if (const xmlNodePtr potvrzeni = testutil::findElement(root, eet, "Potvrzeni"))
        v.fik = testutil::attributes(potvrzeni)["fik"];
    // Finds the first Varovani and then walks its following siblings, so several warnings in one
    // answer are all collected. Text nodes between the elements have no attributes to read and are
    // skipped.
    for (xmlNodePtr n = root ? testutil::findElement(root, eet, "Varovani") : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            v.warnings.insert(std::stoi(testutil::attributes(n)["kod_varov"]));
    return v;
}

// Each call gets a new UUID and the current sending time, while the sale's own date and amounts
// stay fixed. The amounts add up: 8.26 + 1.74 = 10.00. Tests that tamper with a message search for
// that total literally.
Sale sampleSale(const std::string &receipt)
{
    Sale s;
    s.uuid = newUuid4();
    s.datOdesl = localTimestamp(std::chrono::system_clock::now());
    s.dic = "CZ00000019";
    s.idProvoz = "273";
    s.idPokl = "/5546/RO24";
    s.poradCis = receipt;
    s.datTrzby = "2017-07-01T10:00:00+02:00";
    s.celkTrzba = "10.00";
    s.amounts = {{"zakl_dan1", "8.26"}, {"dan1", "1.74"}};
    return s;
}

// One running service and one loaded certificate are shared by all tests of this suite, so the
// service's log accumulates across them. Tests tell their own sales apart by the receipt prefix,
// J- or K-.
class Judge : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sim = std::make_unique<eetsim_test::EetSim>();
        cert = std::make_unique<Credentials>(
            Credentials::load(eetsim_test::playgroundCertificate(), testutil::kPlaygroundPassword));
    }
    static void TearDownTestSuite()
    {
        sim.reset();
        cert.reset();
    }

    // The envelope always carries the certificate of cert, whatever key signs it. Passing another
    // signingKey thus gives a message whose signature does not belong to its token; null means the
    // matching key.
    static std::string signedMessage(const Sale &s, const SecurityCodes &codes, EVP_PKEY *signingKey = nullptr)
    {
        return signEnvelope(buildEnvelope(buildTrzba(s, codes), cert->certificateBase64()),
                            signingKey ? signingKey : cert->key());
    }
    // The normal case: the codes are computed from the very sale being sent, so PKP, BKP and data
    // agree. A field changed in the sale before this call is covered by the codes and the
    // signature alike.
    static std::string signedMessage(const Sale &s)
    {
        return signedMessage(s, computeCodes(cert->key(), pkpPlaintext(s)));
    }

    // Makes a new transport per call, so no connection is reused between cases. The default
    // argument is evaluated at each call, by which time SetUpTestSuite has created sim. A
    // transport error is recorded without ending the test, since a function that returns a value
    // cannot use ASSERT.
    Verdict post(const std::string &body, eetsim_test::EetSim &to = *sim)
    {
        HttpsTransport t;
        t.setCaFile(to.caFile());
        const HttpResult r = t.post(to.url(), body, 5000);
        EXPECT_EQ(r.error, TransportError::None) << r.detail;
        return read(r);
    }

    static std::unique_ptr<eetsim_test::EetSim> sim;
    static std::unique_ptr<Credentials> cert;
};
std::unique_ptr<eetsim_test::EetSim> Judge::sim;
std::unique_ptr<Credentials> Judge::cert;

TEST_F(Judge, AnswersEachKindOfRequestWithItsCode)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> strangerKey(EVP_RSA_gen(2048), &EVP_PKEY_free);
    struct Case {
        const char *what;
        // A function rather than a finished string, so that the message is built inside the loop,
        // under the trace that names the case.
        std::function<std::string()> message;
        std::optional<int> kod;  // none: accepted
        std::set<int> warnings;
    };
    const Case cases[] = {
        {"valid sale", [] { return signedMessage(sampleSale("J-OK")); }, std::nullopt, {}},
        {"verification mode",
         [] {
             Sale s = sampleSale("J-VER");
             s.overeni = true;
             return signedMessage(s);
         },
         0,
         {}},
        {"not XML", [] { return std::string("<soap:Envelope><unclosed>"); }, 2, {}},
        {"against the schema",
         [] {
             Sale s = sampleSale("J-SCHEMA");
             // The schema wants digits here, as in "273". The message is signed after the change,
             // so the schema is the one thing it breaks.
             s.idProvoz = "provozovna";
             return signedMessage(s);
         },
         3,
         {}},
        {"body changed after signing",
         [] {
             std::string m = signedMessage(sampleSale("J-TAMPER"));
             const auto at = m.find("celk_trzba=\"10.00\"");
             // The searched text is 18 characters long and so is its replacement. The XML stays
             // well formed and valid against the schema, and just the signed digest stops
             // matching.
             return m.replace(at, 18, "celk_trzba=\"99.00\"");
         },
         4,
         {}},
        {"signature template never filled",
         [] {
             const Sale s = sampleSale("J-UNSIGNED");
             // Stops before signEnvelope, so the signature element is present but empty. This
             // separates a missing signature value from a wrong one, though both get code 4.
             return buildEnvelope(buildTrzba(s, computeCodes(cert->key(), pkpPlaintext(s))), cert->certificateBase64());
         },
         4,
         {}},
        {"signed by a key that is not the token's",
         [&] {
             // The PKP still comes from the certificate's key; the envelope signature alone is
             // foreign. sampleSale is called twice and gives two UUIDs, which does no harm because
             // the UUID is not part of the PKP plaintext.
             return signedMessage(sampleSale("J-STRANGER"),
                                  computeCodes(cert->key(), pkpPlaintext(sampleSale("J-STRANGER"))), strangerKey.get());
         },
         4,
         {}},
        {"BKP not of the PKP",
         [] {
             const Sale s = sampleSale("J-BKP");
             SecurityCodes codes = computeCodes(cert->key(), pkpPlaintext(s));
             // Replaces the BKP with that of another text and keeps the PKP. The envelope is
             // signed afterwards, so the signature holds and the check of BKP against PKP is what
             // fails.
             codes.bkp = computeCodes(cert->key(), "something else").bkp;
             return signedMessage(s, codes);
         },
         5,
         {}},
        {"PKP of other data, BKP consistent",
         [] {
             const Sale s = sampleSale("J-PKP");
             // The plaintext differs from the sale in the register ("x" for "/5546/RO24") and the
             // total (11.00 for 10.00). Both codes come from one call, so they fit each other and
             // the mismatch earns a warning, not a refusal.
             return signedMessage(s,
                                  computeCodes(cert->key(), "CZ00000019|273|x|J-PKP|2017-07-01T10:00:00+02:00|11.00"));
         },
         std::nullopt,
         {3}},
        {"DIC not the certificate's",
         [] {
             Sale s = sampleSale("J-DIC");
             // Set before signing, so the codes match the sale. What remains is the difference
             // from the certificate's own CZ00000019, which gives warning 1 on an accepted sale.
             s.dic = "CZ12345678";
             return signedMessage(s);
         },
         std::nullopt,
         {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict v = post(c.message());
        EXPECT_EQ(v.status, 200);
        EXPECT_EQ(v.kod, c.kod);
        EXPECT_EQ(v.warnings, c.warnings);
        EXPECT_EQ(v.schemaProblem, "");
        // An answer with any code must carry no fik. That includes code 0 of the verification
        // mode, where the message was in order but nothing was registered.
        if (c.kod) {
            EXPECT_EQ(v.fik, "");
        } else {
            EXPECT_TRUE(std::regex_match(v.fik, kFik)) << v.fik;
        }
    }
    // Only the accepted ones are in the log.
    std::set<std::string> logged;
    // The prefix filter drops the K- sales that another test of the suite may have left in the
    // same log.
    for (const auto &line : sim->logLines())
        if (const auto receipt = eetsim_test::splitTabs(line)[eetsim_test::kPoradCis]; receipt.starts_with("J-"))
            logged.insert(receipt);
    EXPECT_EQ(logged, (std::set<std::string>{"J-OK", "J-PKP", "J-DIC"}));
}

TEST_F(Judge, WithoutSchemaOnlyTheSchemaCheckIsSkipped)
{
    eetsim_test::SimOptions o;
    o.schema = false;
    // The schema check is chosen when the service starts, so this test needs an instance of its
    // own beside the shared one.
    eetsim_test::EetSim lenient(o);
    Sale s = sampleSale("J-NOSCHEMA");
    s.idProvoz = "provozovna";
    EXPECT_EQ(post(signedMessage(s), lenient).kod, std::nullopt);
    std::string tampered = signedMessage(sampleSale("J-NOSCHEMA"));
    tampered.replace(tampered.find("celk_trzba=\"10.00\""), 18, "celk_trzba=\"99.00\"");
    // Shows that the signature is still verified: the same tampering gets code 4 here as with the
    // schema on.
    EXPECT_EQ(post(tampered, lenient).kod, 4);
}

TEST_F(Judge, OneTransportKeepsItsConnectionAcrossRequests)
{
    // Declared outside the loop, unlike in post(), because the connection lives as long as the
    // transport does.
    HttpsTransport t;
    t.setCaFile(sim->caFile());
    std::vector<long> connections;
    for (const char *receipt : {"K-1", "K-2", "K-3"}) {
        const HttpResult r = t.post(sim->url(), signedMessage(sampleSale(receipt)), 5000);
        ASSERT_EQ(r.error, TransportError::None) << r.detail;
        EXPECT_TRUE(read(r).kod == std::nullopt);
        connections.push_back(r.newConnections);
    }
    // The first request opens one connection and the next two open none. A transport that
    // reconnected each time would give 1, 1, 1.
    EXPECT_EQ(connections, (std::vector<long>{1, 0, 0}));
}

// The certificates every EET test signs with: the taxpayer of the tests,
// issued by the test CA, once in the legacy packing that needs OpenSSL's
// legacy provider and once in today's default, both with one key.
TEST(TestCertificates, OneTaxpayerInTheLegacyAndTheCurrentPacking)
{
    const auto &made = testcerts::Certificates::get();
    EXPECT_EQ(testutil::run("openssl verify -CAfile '" + made.caPem() + "' '" + made.certPem() + "'"),
              made.certPem() + ": OK\n");
    const struct {
        const char *what;
        std::string file;
        std::vector<std::string> ciphers;  // as `openssl pkcs12 -info` names them
    } cases[] = {
        {"legacy",
         eetsim_test::playgroundCertificate(),
         {"pbeWithSHA1And40BitRC2-CBC", "pbeWithSHA1And3-KeyTripleDES-CBC", "MAC: sha1"}},
        {"current", eetsim_test::currentCertificate(), {"AES-256-CBC"}},
    };
    std::string firstCertificate;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // -legacy lets OpenSSL read the RC2-40 packing. The algorithm names are printed to stderr,
        // hence the redirection into the captured output.
        const std::string info = testutil::run("openssl pkcs12 -legacy -info -noout -in '" + c.file +
                                               "' -passin pass:" + testutil::kPlaygroundPassword + " 2>&1");
        for (const auto &cipher : c.ciphers)
            EXPECT_NE(info.find(cipher), std::string::npos) << info;
        const Credentials loaded = Credentials::load(c.file, testutil::kPlaygroundPassword);
        char cn[64] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(loaded.certificate()), NID_commonName, cn, sizeof cn);
        EXPECT_STREQ(cn, "CZ00000019");
        // The first round stores the legacy file's certificate and compares it with itself; the
        // second compares the current file's with it.
        if (firstCertificate.empty())
            firstCertificate = loaded.certificateBase64();
        EXPECT_EQ(loaded.certificateBase64(), firstCertificate);
    }
}

TEST(Harness, ServiceThatCannotStartLeavesNoFolderBehind)
{
    // The process's certificates (answers are signed) are made once, before.
    testcerts::Certificates::get();
    testutil::TempDir tmp;
    const char *const saved = std::getenv("TMPDIR");
    // Copied at once, because setenv may invalidate what getenv returned. Afterwards the pointer
    // serves just to tell an unset variable from an empty one.
    const std::string before = saved ? saved : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    eetsim_test::SimOptions broken;
    broken.extraArgs = {"--no-such-option"};
    EXPECT_THROW(eetsim_test::EetSim{broken}, std::runtime_error);
    {
        // The counterpart that gives the test its meaning: a service that does start puts its
        // folder under the changed TMPDIR. The inner block destroys it before the directory is
        // checked for emptiness.
        eetsim_test::EetSim started;
        EXPECT_TRUE(started.folder().starts_with(tmp.path() + "/")) << started.folder();
    }
    if (saved)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(Server, FaultChosenAtStartAndPlainHttp)
{
    struct Case {
        const char *what;
        eetsim_test::SimOptions options;
        regclient::Outcome outcome;
        // An empty prefix matches any text, so for those cases the outcome alone decides.
        const char *chybaStarts;
    };
    eetsim_test::SimOptions http, temp, http500, drop;
    http.https = false;
    temp.fault = "temp";
    http500.fault = "http500";
    drop.fault = "drop";
    const Case cases[] = {
        {"plain HTTP, which the client does not use", http, Outcome::NotHttps, "chyba nastavení: "},
        {"--fault temp", temp, Outcome::Refused, "kod -1: "},
        {"--fault http500", http500, Outcome::HttpError, ""},
        {"--fault drop", drop, Outcome::NoAnswer, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        eetsim_test::EetSim sim(c.options);
        EXPECT_TRUE(sim.url().starts_with(c.options.https ? "https://127.0.0.1:" : "http://127.0.0.1:")) << sim.url();
        EetClient client;
        client.SetURL(sim.url());
        client.CaSoubor(sim.caFile());
        client.DIC("CZ00000019");
        client.CertHeslo(testutil::kPlaygroundPassword);
        client.CertSb(eetsim_test::playgroundCertificate());
        client.IDProvoz("1");
        client.IDPokl("K1");
        client.Odeslat(0, true, "S-1", "2017-07-01 10:00:00", "", "1.00");
        EXPECT_EQ(client.outcome(), c.outcome) << client.Chyba();
        EXPECT_TRUE(client.Chyba().starts_with(c.chybaStarts)) << client.Chyba();
        // The service must still exit with 0 after having produced its fault, dropped connections
        // included.
        EXPECT_EQ(sim.stop(), 0);
    }
}

TEST(Server, ServesAGivenCertificate)
{
    testutil::TempDir dir;
    // The client connects to an IP address, so the certificate needs it as a subjectAltName. It is
    // self-signed and can therefore serve as its own CA file.
    testutil::run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1"
                  " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                  (dir / "server.key") + "' -out '" + (dir / "server.pem") + "'");
    eetsim_test::SimOptions o;
    o.extraArgs = {"--cert", dir / "server.pem", "--key", dir / "server.key"};
    eetsim_test::EetSim sim(o);
    EetClient client;
    client.SetURL(sim.url());
    // The client trusts just this certificate, not sim.caFile(). The sale can be accepted only if
    // the service really presents it.
    client.CaSoubor(dir / "server.pem");
    client.DIC("CZ00000019");
    client.CertHeslo(testutil::kPlaygroundPassword);
    client.CertSb(eetsim_test::playgroundCertificate());
    client.IDProvoz("1");
    client.IDPokl("K1");
    client.Odeslat(0, true, "S-1", "2017-07-01 10:00:00", "", "1.00");
    EXPECT_EQ(client.outcome(), Outcome::Accepted) << client.Chyba();
}

TEST(Server, KeepsConnectionsAliveServesThemConcurrentlyAndStopsCleanly)
{
    eetsim_test::EetSim sim;
    constexpr int kClients = 4, kSales = 3;
    std::vector<std::thread> threads;
    // Ints rather than bools: vector<bool> packs its elements, and threads writing neighbouring
    // ones would race. Here each thread writes its own element.
    std::vector<int> accepted(kClients, 0);
    std::vector<std::unique_ptr<EetClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto c = std::make_unique<EetClient>();
        c->SetURL(sim.url());
        c->CaSoubor(sim.caFile());
        c->DIC("CZ00000019");
        c->CertHeslo(testutil::kPlaygroundPassword);
        c->CertSb(eetsim_test::playgroundCertificate());
        c->IDProvoz("1");
        c->IDPokl("K" + std::to_string(i));
        clients.push_back(std::move(c));
    }
    // i is captured by value because the loop changes it while threads run. Each thread uses its
    // own client, and the clients outlive the join.
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < kSales; ++n) {
                clients[i]->Odeslat(0, true, "C" + std::to_string(i) + "-" + std::to_string(n), "2017-07-01 10:00:00",
                                    "", "1.00");
                accepted[i] += clients[i]->outcome() == Outcome::Accepted;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(accepted, std::vector<int>(kClients, kSales));

    std::set<std::string> fiks, receipts;
    for (const auto &line : sim.logLines()) {
        const auto f = eetsim_test::splitTabs(line);
        fiks.insert(f[eetsim_test::kFik]);
        receipts.insert(f[eetsim_test::kPoradCis]);
    }
    // 4 clients with 3 sales each make 12 distinct fiks and receipts, C0-0 to C3-2. A lost log
    // line or a repeated number would shrink a set.
    EXPECT_EQ(fiks.size(), static_cast<std::size_t>(kClients * kSales));
    EXPECT_EQ(receipts.size(), static_cast<std::size_t>(kClients * kSales));
    // The clients still hold their kept-alive connections: SIGTERM ends it anyway.
    EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
