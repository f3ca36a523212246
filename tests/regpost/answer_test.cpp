// The service's signed answer with PodpisCA set: a FIK only from an answer
// signed by a certificate of that CA, the answer kept as the firm's proof;
// a refused answer leaves the sale Failed until a re-send registers it.

#include "dbfixture.h"

#include "regclient/response.h"

#include <filesystem>

using namespace regpost_test;
using eetsim_test::LogField;

namespace {

using regpost_test::PrintTo;

class RegpostAnswer : public RegpostDb {
protected:
    // The stored answer is the proof: it verifies again on its own and
    // confirms the stored FIK.
    void expectProof(db::ResultSet &r)
    {
        const auto proof = regclient::parseAnswer(r.text("odpoved_xml"), eetsim_test::EetSim::signatureCaFile());
        EXPECT_TRUE(proof.readable) << proof.problem;
        EXPECT_EQ(proof.fik, r.text("fik"));
    }
};

// The admin puts the CA beside regpost.ini and names it there; an older
// database gets the column of the answer from the sender itself.
TEST_F(RegpostAnswer, GenuineAnswerStoresItsFikAndTheSignedAnswer)
{
    database.connection().execute("alter table eet drop column odpoved_xml");
    startSim();
    std::filesystem::copy_file(eetsim_test::EetSim::signatureCaFile(), folder.ini().parent_path() / "eet-odpovedi.pem");
    configure({{"PodpisCA", "eet-odpovedi.pem"}});

    const auto run = folder.run(saleArgument("SIG/1"));

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("neověřují"), std::string::npos) << run.errors;
    ASSERT_EQ(simLog().size(), 1u);
    EXPECT_EQ(run.answer(), simLog()[0][LogField::kFik]);
    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("fik"), run.answer());
    EXPECT_TRUE(r.isNull("chyba"));
    EXPECT_NE(r.text("odpoved_xml").find("BinarySecurityToken"), std::string::npos);
    expectProof(r);
}

struct BadAnswerCase {
    const char *name;
    const char *answers;  // eet-sim --answers
    const char *reason;   // in chyba
};

class RegpostBadAnswer : public RegpostAnswer, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(RegpostBadAnswer, LeavesTheSaleFailedUntilAReSendRegistersIt)
{
    eetsim_test::SimOptions bad;
    bad.answers = GetParam().answers;
    startSim(bad);
    configure();

    const auto first = folder.run(saleArgument("BAD/1"));

    ASSERT_EQ(first.exitCode, 0) << first.errors;
    // The service took the sale; its answer was not believed.
    ASSERT_EQ(simLog().size(), 1u);
    const std::string untrustedFik = simLog()[0][LogField::kFik];
    EXPECT_EQ(first.answer().size(), 344u) << "the PKP, as for any sale without a FIK";
    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.isNull("fik"));
    EXPECT_TRUE(r.isNull("dat_prijeti"));
    EXPECT_TRUE(r.isNull("odpoved_xml"));
    EXPECT_FALSE(r.isNull("dat_odesl"));
    EXPECT_NE(r.text("chyba").find("neprošla ověřením podpisu"), std::string::npos) << r.text("chyba");
    EXPECT_NE(r.text("chyba").find(GetParam().reason), std::string::npos) << r.text("chyba");
    const auto id = r.toInt("id");
    auto leaked = database.connection().query("select count(*) as n from eet where fik = ? or odpoved_xml like ?",
                                              {db::text(untrustedFik), db::text("%" + untrustedFik + "%")});
    ASSERT_TRUE(leaked.next());
    EXPECT_EQ(leaked.toInt("n"), 0);

    // A minute later the service answers as it should.
    database.connection().execute("update eet set dat_odesl = now() - interval 2 minute");
    startSim();
    configure();
    const auto resend = folder.run("3|true");

    ASSERT_EQ(resend.exitCode, 0) << resend.errors;
    EXPECT_EQ(resend.answer(), "1");
    auto after = rows();
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.toInt("id"), id);
    ASSERT_EQ(simLog().size(), 1u);
    EXPECT_EQ(after.text("fik"), simLog()[0][LogField::kFik]);
    EXPECT_TRUE(after.isNull("chyba"));
    EXPECT_EQ(after.text("prvni_zaslani"), "N");
    expectProof(after);
}

INSTANTIATE_TEST_SUITE_P(Regpost, RegpostBadAnswer,
                         ::testing::Values(BadAnswerCase{"Unsigned", "unsigned", "odpověď není podepsána"},
                                           BadAnswerCase{"Tampered", "tampered", "po podpisu změněna"},
                                           BadAnswerCase{"ForeignCa", "foreign", "nevydala certifikační autorita"}),
                         caseName<RegpostBadAnswer::ParamType>);

TEST_F(RegpostAnswer, WithoutPodpisCaAnswersAreBelievedAndTheRunSaysSo)
{
    eetsim_test::SimOptions plain;
    plain.answers = "unsigned";
    startSim(plain);
    configure({{"PodpisCA", std::nullopt}});

    const auto run = folder.run(saleArgument("NOCA/1"));

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.answer().size(), 39u);
    EXPECT_EQ(run.errors,
              "regpost: odpovědi služby EET se neověřují (v sekci [EET] souboru regpost.ini chybí klíč PodpisCA)\n");
    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("fik"), run.answer());
    EXPECT_NE(r.text("odpoved_xml").find(run.answer()), std::string::npos);
}

}  // namespace
