// A sale stored by mode 1 is never lost: whatever happens after the insert,
// its row ends accepted or failed with the reason, and a re-send takes it.

#include "dbfixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace regpost_test;
using eetsim_test::LogField;

namespace {

using regpost_test::PrintTo;

struct CertificateCase {
    const char *name;
    const char *file;                    // nullptr: the test taxpayer's certificate; else a
                                         // path, or a file name made in the program folder
    std::optional<std::string> content;  // what that made file holds
    const char *chybaPart;               // what the stored error must say
};

// Not the certificate's password: wrong for the one file that has a password.
const std::string kWrongPassword = "Spatne-Heslo-7";

class RegpostUnusableCertificate : public RegpostDb, public ::testing::WithParamInterface<CertificateCase> {};

// The sale is stored whatever the certificate's state; the row fails with
// the reason, the run fails, and once regpost.ini names a usable
// certificate the re-send registers the sale.
TEST_P(RegpostUnusableCertificate, FailsTheRowUntilTheCertificateIsMended)
{
    const CertificateCase &c = GetParam();
    startSim();
    std::string file = c.file ? c.file : eetsim_test::playgroundCertificate();
    if (c.content) {
        file = (folder.binary().parent_path() / c.file).string();
        std::ofstream(file, std::ios::binary) << *c.content;
    }
    configure({{"CertSoubor", file}, {"CertHeslo", kWrongPassword}});

    const auto sale = folder.run(saleArgument("C/1"));

    EXPECT_EQ(sale.exitCode, 1);
    EXPECT_EQ(sale.answer(), "");
    EXPECT_NE(sale.errors.find(c.chybaPart), std::string::npos) << sale.errors;
    EXPECT_TRUE(simLog().empty());
    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_FALSE(r.isNull("dat_odesl")) << "the row must not stay New";
    EXPECT_TRUE(r.isNull("fik"));
    EXPECT_NE(r.text("chyba").find(c.chybaPart), std::string::npos) << r.text("chyba");
    EXPECT_EQ(r.text("chyba").find(kWrongPassword), std::string::npos) << "the password reached the table";
    EXPECT_FALSE(r.next());

    // Failed, so pending a minute later; the administrator mends the file.
    database.connection().execute("update eet set dat_odesl = now() - interval 61 second");
    configure();
    EXPECT_EQ(folder.run("2|true").answer(), "1");
    const auto resend = folder.run("3|true");

    ASSERT_EQ(resend.exitCode, 0) << resend.errors;
    EXPECT_EQ(resend.answer(), "1");
    const auto log = simLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0][LogField::kPoradCis], "C/1");
    EXPECT_EQ(log[0][LogField::kPrvniZaslani], "false");
    auto after = rows();
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.text("fik"), log[0][LogField::kFik]);
    EXPECT_TRUE(after.isNull("chyba"));
    EXPECT_EQ(after.text("prvni_zaslani"), "N");
}

INSTANTIATE_TEST_SUITE_P(
    Regpost, RegpostUnusableCertificate,
    ::testing::Values(CertificateCase{"WrongPassword", nullptr, std::nullopt, "chybné heslo"},
                      CertificateCase{"MissingFile", "/nonexistent/firma.p12", std::nullopt, "nelze otevřít"},
                      CertificateCase{"NoFileNamed", "", std::nullopt, "není zadán"},
                      CertificateCase{"EmptyFile", "prazdny.p12", "", "není certifikát PKCS#12"},
                      CertificateCase{"NotPkcs12", "certifikat.pem", "-----BEGIN CERTIFICATE-----\n",
                                      "není certifikát PKCS#12"},
                      // Read without a limit, the device would fill the memory.
                      CertificateCase{"EndlessDevice", "/dev/zero", std::nullopt, "není obyčejný soubor"}),
    caseName<RegpostUnusableCertificate::ParamType>);

class RegpostInterruptedRun : public RegpostDb {};

// A run killed while EET's answer is on its way (kill -9, a power cut): the
// row already tells that a send was under way, and a minute later the
// re-send sends the sale again as a repeat of the same sale (same codes,
// prvni_zaslani false).
TEST_F(RegpostInterruptedRun, SaleIsSentAgainAsARepeat)
{
    eetsim_test::SimOptions slow;
    slow.delayMs = 8000;  // the answer comes long after the run is killed
    startSim(slow);
    configure({{"Timeout", "25000"}});

    const auto started = folder.start(saleArgument("K/1-DELAY", "2017-01-10 10:00:00", "121.00"));
    // The service logs a sale when it takes the request, before its delay:
    // once the line is there, regpost waits for the answer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (simLog().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::kill(started.first, SIGKILL), 0);
    const auto killed = folder.finish(started);
    EXPECT_EQ(killed.exitCode, -1);
    const auto first = simLog();
    ASSERT_EQ(first.size(), 1u) << "the request never reached the service";
    EXPECT_EQ(first[0][LogField::kPrvniZaslani], "true");

    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.isNull("fik"));
    EXPECT_FALSE(r.isNull("dat_odesl"));
    EXPECT_NE(r.text("chyba").find("nebylo dokončeno"), std::string::npos) << r.text("chyba");
    EXPECT_EQ(folder.run("2|true").answer(), "0") << "pending before a minute has passed";
    database.connection().execute("update eet set dat_odesl = now() - interval 61 second");
    EXPECT_EQ(folder.run("2|true").answer(), "1");

    // The service is back, answering at once.
    sim.reset();
    eetsim_test::SimOptions quick;
    quick.delayMs = 0;
    startSim(quick);
    configure();
    const auto resend = folder.run("3|true");

    ASSERT_EQ(resend.exitCode, 0) << resend.errors;
    EXPECT_EQ(resend.answer(), "1");
    const auto again = simLog();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0][LogField::kPoradCis], "K/1-DELAY");
    EXPECT_EQ(again[0][LogField::kPrvniZaslani], "false");
    EXPECT_EQ(again[0][LogField::kBkp], first[0][LogField::kBkp]);
    EXPECT_EQ(again[0][LogField::kPkp], first[0][LogField::kPkp]);
    EXPECT_EQ(again[0][LogField::kDatTrzby], first[0][LogField::kDatTrzby]);
    EXPECT_NE(again[0][LogField::kUuidZpravy], first[0][LogField::kUuidZpravy]);
    auto after = rows();
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.text("fik"), again[0][LogField::kFik]);
    EXPECT_EQ(after.text("bkp"), first[0][LogField::kBkp]);
    EXPECT_TRUE(after.isNull("chyba"));
    EXPECT_EQ(after.text("prvni_zaslani"), "N");
    EXPECT_EQ(folder.run("2|true").answer(), "0");
}

}  // namespace
