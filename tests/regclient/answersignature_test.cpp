// The service's signed answer: a FIK is believed only from the Body that a
// signature of a certificate of the trusted CA covers.

#include "regclient/eetclient.h"
#include "regclient/response.h"
#include "support/eetsim.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <regex>

using regclient::EetClient;
using regclient::Outcome;

namespace {

// Drives EetClient::Odeslat against a local eet-sim whose answers can be spoiled on request, then
// checks what the client keeps: the outcome, the FIK, the stored answer and the error text. A sale
// goes from the sim, through configure, which needs the sim's URL and CA file, to Odeslat. The
// last test then leaves the network: it takes one accepted answer, rearranges its text and feeds
// the results straight to parseAnswer. No sim is shared between tests, so their logs do not mix.
const std::regex
    kFik("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-4[0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}-[0-9a-fA-F]{2}");

std::string signatureCa()
{
    return eetsim_test::EetSim::signatureCaFile();
}

// Two CA files are involved: CaSoubor vouches for the TLS connection to the sim, PodpisCA for the
// signature on the answer. With an empty podpisCa the client takes answers without checking a
// signature. The sim must stay alive while c is used, because c sends to its URL.
void configure(EetClient &c, const eetsim_test::EetSim &sim, const std::string &podpisCa)
{
    c.SetURL(sim.url());
    c.Timeout(5000);
    c.DIC("CZ00000019");
    c.CertHeslo(testutil::kPlaygroundPassword);
    c.CertSb(eetsim_test::playgroundCertificate());
    c.Overeni(false);
    c.IDProvoz("273");
    c.IDPokl("/5546/RO24");
    c.CaSoubor(sim.caFile());
    c.PodpisCA(podpisCa);
}

// The text picks how the sim spoils its reply, for example "unsigned". Returning the freshly built
// object involves no copy or move, so the caller gets the running sim itself.
eetsim_test::EetSim startSim(const std::string &answers)
{
    eetsim_test::SimOptions o;
    o.answers = answers;
    return eetsim_test::EetSim(o);
}

TEST(AnswerSignature, GenuineAnswerIsBelievedAndKeptByteForByte)
{
    eetsim_test::EetSim sim;
    EetClient c;
    configure(c, sim, signatureCa());
    c.Odeslat(0, true, "SIG-1", "2017-01-10 10:00:00", "", "10.00");

    ASSERT_EQ(c.outcome(), Outcome::Accepted) << c.Chyba();
    EXPECT_TRUE(std::regex_match(c.FIK(), kFik)) << c.FIK();
    // The kept answer is the firm's proof: it verifies again on its own.
    ASSERT_NE(c.OdpovedXML().find("fik=\"" + c.FIK() + "\""), std::string::npos) << c.OdpovedXML();
    EXPECT_NE(c.OdpovedXML().find("BinarySecurityToken"), std::string::npos);
    // Parsing the stored text again gives the same FIK only if the client kept the answer
    // unaltered: a change inside the signed Body would break its digest.
    const auto again = regclient::parseAnswer(c.OdpovedXML(), signatureCa());
    EXPECT_TRUE(again.readable) << again.problem;
    EXPECT_EQ(again.fik, c.FIK());
}

// Each bad answer is refused with its reason; the service did register the
// sale (its log has it), the client just does not believe the answer.
TEST(AnswerSignature, BadAnswersAreRefusedWithTheirReason)
{
    struct Case {
        const char *answers;
        const char *reason;
    };
    for (const Case &k :
         {Case{"unsigned", "odpověď není podepsána"}, Case{"tampered", "odpověď byla po podpisu změněna"},
          Case{"foreign", "nevydala certifikační autorita z PodpisCA"}}) {
        SCOPED_TRACE(k.answers);
        // A new sim for each case, so that the log count of 1 checked at the end belongs to this
        // one sale.
        auto sim = startSim(k.answers);
        EetClient c;
        configure(c, sim, signatureCa());
        EXPECT_EQ(c.Odeslat(0, true, "BAD-1", "2017-01-10 10:00:00", "", "10.00"), "");
        EXPECT_EQ(c.outcome(), Outcome::UnverifiedAnswer) << c.Chyba();
        EXPECT_EQ(c.FIK(), "");
        EXPECT_EQ(c.DatPrijeti(), "");
        EXPECT_EQ(c.OdpovedXML(), "");
        EXPECT_NE(c.Chyba().find(k.reason), std::string::npos) << c.Chyba();
        EXPECT_NE(c.Chyba().find("FIK z ní nebyl přijat"), std::string::npos) << c.Chyba();
        EXPECT_EQ(sim.logLines().size(), 1u);
    }
}

TEST(AnswerSignature, WithoutPodpisCaAnswersAreReadAsTheyCome)
{
    auto sim = startSim("unsigned");
    EetClient c;
    // The kind of answer that is refused above passes here, because no signature CA is set.
    configure(c, sim, "");
    c.Odeslat(0, true, "NOCA-1", "2017-01-10 10:00:00", "", "10.00");
    EXPECT_EQ(c.outcome(), Outcome::Accepted) << c.Chyba();
    EXPECT_TRUE(std::regex_match(c.FIK(), kFik));
    EXPECT_NE(c.OdpovedXML().find(c.FIK()), std::string::npos);
}

// The system's own authorities are no part of the trust: an answer whose
// signer chains only to one of them is refused as of another authority.
TEST(AnswerSignature, TheSystemsAuthoritiesAreNotTrusted)
{
    eetsim_test::EetSim sim;
    const char *const saved = std::getenv("SSL_CERT_FILE");
    const std::string before = saved ? saved : "";
    ::setenv("SSL_CERT_FILE", signatureCa().c_str(), 1);
    EetClient c;
    // PodpisCA names another authority than the one that signs the answers.
    configure(c, sim, sim.caFile());
    c.Odeslat(0, true, "SYS-1", "2017-01-10 10:00:00", "", "10.00");
    if (saved)
        ::setenv("SSL_CERT_FILE", before.c_str(), 1);
    else
        ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(c.outcome(), Outcome::UnverifiedAnswer) << c.FIK();
    EXPECT_EQ(c.FIK(), "");
    EXPECT_NE(c.Chyba().find("nevydala certifikační autorita z PodpisCA"), std::string::npos) << c.Chyba();
}

TEST(AnswerSignature, MissingCaFileRefusesTheAnswer)
{
    eetsim_test::EetSim sim;
    EetClient c;
    // The path names a file that does not exist. A CA that cannot be read must lead to a refusal;
    // treating it like an empty PodpisCA would accept the answer unchecked.
    configure(c, sim, sim.folder() + "/no-such-ca.pem");
    c.Odeslat(0, true, "NOFILE-1", "2017-01-10 10:00:00", "", "10.00");
    EXPECT_EQ(c.outcome(), Outcome::UnverifiedAnswer);
    EXPECT_NE(c.Chyba().find("PodpisCA"), std::string::npos) << c.Chyba();
}

// Signature wrapping: a genuine signed answer rearranged so that another
// Body, Odpoved or element with the Body's Id carries a forged FIK.
TEST(AnswerSignature, WrappedAnswersGiveNoForgedFik)
{
    eetsim_test::EetSim sim;
    EetClient c;
    configure(c, sim, signatureCa());
    c.Odeslat(0, true, "WRAP-1", "2017-01-10 10:00:00", "", "10.00");
    ASSERT_EQ(c.outcome(), Outcome::Accepted) << c.Chyba();
    const std::string genuine = c.OdpovedXML();
    const std::string fik = c.FIK();
    // Well formed on purpose: it matches kFik, with the 4 and the b in their places, so a refusal
    // below cannot be put down to the shape of the FIK.
    const std::string forgedFik = "deadbeef-dead-4ead-bead-deadbeefdead-ff";

    const auto bodyStart = genuine.find("<soapenv:Body");
    // Points just past the closing tag, so that bodyEnd - bodyStart spans the whole element, both
    // tags included.
    const auto bodyEnd = genuine.find("</soapenv:Body>") + std::string("</soapenv:Body>").size();
    ASSERT_NE(bodyStart, std::string::npos);
    const std::string body = genuine.substr(bodyStart, bodyEnd - bodyStart);
    std::string forgedBody = body;
    forgedBody.replace(forgedBody.find(fik), fik.size(), forgedFik);
    std::string forgedBodyOtherId = forgedBody;
    // Both Ids are 12 characters long, so the replacement swaps exactly the Id and leaves the text
    // around it alone.
    forgedBodyOtherId.replace(forgedBodyOtherId.find("Body-odpoved"), 12, "Body-podvrh0");
    // The 14 is the length of the closing tag </eet:Odpoved>, which has to be part of the cut.
    const std::string odpoved =
        body.substr(body.find("<eet:Odpoved"), body.find("</eet:Odpoved>") + 14 - body.find("<eet:Odpoved"));
    std::string forgedOdpoved = odpoved;
    forgedOdpoved.replace(forgedOdpoved.find(fik), fik.size(), forgedFik);
    const auto headerEnd = genuine.find("</soapenv:Header>");
    ASSERT_NE(headerEnd, std::string::npos);

    // Works on a fresh copy of the genuine answer, where the offsets found above still hold. The
    // header with its signature stays as it was signed.
    auto withBody = [&](const std::string &replacement) {
        std::string s = genuine;
        s.replace(bodyStart, bodyEnd - bodyStart, replacement);
        return s;
    };
    // Looks up the end of the header again in the text it is given, so it can be combined with
    // withBody. The extra element becomes the last child of the header.
    auto inHeader = [&](const std::string &s, const std::string &extra) {
        std::string out = s;
        out.insert(out.find("</soapenv:Header>"), extra);
        return out;
    };
    const char *oneBody = "s jedním tělem";
    const char *notUnique = "není jedinečné";
    const char *notTheBody = "nepokrývá právě tělo";
    struct Case {
        const char *what;
        std::string answer;
        const char *reason;
    };
    // The reasons tell apart which rule stopped the answer. Two Bodies fail on their number,
    // whichever comes first. With the signed Body moved into the header, a forged one with the
    // same Id makes the Id ambiguous; with another Id the reference finds one element again, but
    // that is not the envelope's Body. The xml:id and wsu:Id cases show that both attributes count
    // when an Id is checked for being unique. In the last case nothing is moved and the digest
    // fails.
    const Case refused[] = {
        {"a second Body with a forged FIK", withBody(body + forgedBody), oneBody},
        {"a forged Body first", withBody(forgedBody + body), oneBody},
        {"the signed Body moved into the header, a forged one with its Id",
         inHeader(withBody(forgedBody), "<w:Wrap xmlns:w=\"urn:w\">" + body + "</w:Wrap>"), notUnique},
        {"the signed Body moved into the header, a forged one with another Id",
         inHeader(withBody(forgedBodyOtherId), "<w:Wrap xmlns:w=\"urn:w\">" + body + "</w:Wrap>"), notTheBody},
        {"another element with the Body's Id as xml:id",
         inHeader(genuine, "<w:Wrap xmlns:w=\"urn:w\" xml:id=\"Body-odpoved\"/>"), notUnique},
        {"another element with the Body's Id as wsu:Id",
         inHeader(genuine, "<w:Wrap xmlns:w=\"urn:w\" xmlns:u=\"http://docs.oasis-open.org/wss/2004/01/"
                           "oasis-200401-wss-wssecurity-utility-1.0.xsd\" u:Id=\"Body-odpoved\"/>"),
         notUnique},
        {"the FIK changed in the signed Body", withBody(forgedBody), "změněna"},
    };
    for (const Case &k : refused) {
        SCOPED_TRACE(k.what);
        const auto a = regclient::parseAnswer(k.answer, signatureCa());
        EXPECT_FALSE(a.readable);
        // Keeps a refused signature apart from text that could not be read for some other reason;
        // readable is false either way.
        EXPECT_TRUE(a.signatureRefused) << a.problem;
        EXPECT_EQ(a.fik, "");
        EXPECT_NE(a.problem.find(k.reason), std::string::npos) << a.problem;
    }

    // A forged Odpoved beside the signed Body is not read: only the Body is.
    const auto a = regclient::parseAnswer(inHeader(genuine, forgedOdpoved), signatureCa());
    // The forged Odpoved stands in the header, ahead of the genuine one, so a search of the whole
    // document for the first Odpoved would return the forged FIK.
    EXPECT_TRUE(a.readable) << a.problem;
    EXPECT_EQ(a.fik, fik);
}

}  // namespace
