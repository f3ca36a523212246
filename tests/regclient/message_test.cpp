// The message the client builds: schema-valid Trzba with the values in
// their protocol forms, codes matching the message, WS-Security header.

#include "regclient/eetclient.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Builds messages through the client's public interface and reads them back as XML, without any
// service taking part. The fixture points a configured client at a port where nothing listens:
// Odeslat fails to deliver, but the message, the codes and the UUID stay available. A test sets
// its values, calls Odeslat, then uses parse and the testutil helpers to look up elements and
// attributes. The time zone is fixed to Prague so that the expected offsets hold on any machine.
constexpr const char *kEet = "http://fs.mfcr.cz/eet/schema/v3";

using testutil::attributes;
using testutil::content;
using testutil::Doc;
using testutil::findElement;
using testutil::schemaErrors;

class Message : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is copied before the variable is changed. The flag next to it remembers
        // whether TZ was set at all, so that TearDown can remove it again instead of leaving it
        // empty.
        const char *tz = std::getenv("TZ");
        savedTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "Europe/Prague", 1);
        // Nothing listens there: the message is built, signed, and not delivered.
        client.SetURL("https://127.0.0.1:" + std::to_string(eetsim_test::unusedPort()) +
                      "/eet/services/EETServiceSOAP/v3");
        client.Timeout(1000);
        client.DIC("CZ00000019");
        client.CertHeslo(testutil::kPlaygroundPassword);
        client.CertSb(eetsim_test::playgroundCertificate());
        client.IDProvoz("273");
        client.IDPokl("/5546/RO24");
    }
    void TearDown() override
    {
        if (hadTz_)
            ::setenv("TZ", savedTz_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // The result owns the document and frees it with xmlFreeDoc, so nodes found in it are valid
    // only while the Doc lives; keep it in a variable. It is null if the message is not
    // well-formed XML. XML_PARSE_NONET keeps the parser from fetching anything over the network.
    Doc parse() const
    {
        return Doc(xmlReadMemory(client.ZpravaXML().data(), static_cast<int>(client.ZpravaXML().size()), "m.xml",
                                 nullptr, XML_PARSE_NONET),
                   &xmlFreeDoc);
    }

    regclient::EetClient client;

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(Message, SaleBecomesSchemaValidTrzbaWithProtocolForms)
{
    const char *names[] = {"T_Zakl_DPH0", "T_Zakl_DPH1", "T_DPH1",     "T_Zakl_DPH2", "T_DPH2",
                           "T_Zakl_DPH3", "T_DPH3",      "T_Cest_DPH", "T_Pou_DPH1",  "T_Pou_DPH2",
                           "T_Pou_DPH3",  "T_Urc_Cerp",  "T_Cerp_Zuct"};
    // Paired with the names above by position. The values differ in form to show the conversion:
    // 15.075 must come out as 15.08, 100.5 as 100.50 and -5 as -5.00.
    const char *values[] = {"0", "1000", "210", "100.5", "15.075", "0.00", "0", "0", "0", "0", "0", "-5", "3.1"};
    for (int i = 0; i < 13; ++i)
        ASSERT_EQ(client.SetHodnota(names[i], values[i]), 0) << names[i];

    // The sale is dated in winter and the sending in summer, so the two stamps need different
    // offsets, +01:00 and +02:00. One offset used for both would show.
    client.Odeslat(0, true, "0/6460/ZQ42", "2017-01-10 10:00:00", "2017-07-01 10:00:01", "1234.5");

    const Doc doc = parse();
    ASSERT_TRUE(doc);
    const xmlNodePtr trzba = findElement(xmlDocGetRootElement(doc.get()), kEet, "Trzba");
    ASSERT_NE(trzba, nullptr);
    // An empty text means that the schema check found no errors.
    EXPECT_EQ(schemaErrors(trzba), "");

    auto head = attributes(findElement(trzba, kEet, "Hlavicka"));
    EXPECT_EQ(head["uuid_zpravy"], client.UUIDZpravy());
    EXPECT_EQ(head["dat_odesl"], "2017-07-01T10:00:01+02:00");
    EXPECT_EQ(head["prvni_zaslani"], "true");

    const std::map<std::string, std::string> expected = {
        {"dic_popl", "CZ00000019"},
        {"id_provoz", "273"},
        {"id_pokl", "/5546/RO24"},
        {"porad_cis", "0/6460/ZQ42"},
        {"dat_trzby", "2017-01-10T10:00:00+01:00"},
        {"celk_trzba", "1234.50"},
        {"zakl_nepodl_dph", "0.00"},
        {"zakl_dan1", "1000.00"},
        {"dan1", "210.00"},
        {"zakl_dan2", "100.50"},
        {"dan2", "15.08"},
        {"zakl_dan3", "0.00"},
        {"dan3", "0.00"},
        {"cest_sluz", "0.00"},
        {"pouzit_zboz1", "0.00"},
        {"pouzit_zboz2", "0.00"},
        {"pouzit_zboz3", "0.00"},
        {"urceno_cerp_zuct", "-5.00"},
        {"cerp_zuct", "3.10"},
        {"rezim", "0"},
    };
    // Compares the whole map, so a missing attribute or one too many fails as well as a wrong
    // value.
    EXPECT_EQ(attributes(findElement(trzba, kEet, "Data")), expected);

    // The signed text has to use the converted forms, 1234.50 and the time with its offset,
    // exactly as they stand in the message; otherwise the PKP would not match the data sent.
    EXPECT_EQ(client.PKPPlain(), "CZ00000019|273|/5546/RO24|0/6460/ZQ42|2017-01-10T10:00:00+01:00|1234.50");
    EXPECT_EQ(content(findElement(trzba, kEet, "pkp")), client.PKP());
    EXPECT_EQ(content(findElement(trzba, kEet, "bkp")), client.BKP());
}

TEST_F(Message, SwitchesReachTheHeaderAndData)
{
    struct Case {
        bool simplified, verification, firstSending;
        const char *rezim, *overeni, *prvni;
    };
    // The second round turns all three switches round on the same client, so a value that stuck
    // from the first round would be found.
    for (const Case &c :
         {Case{false, false, true, "0", "false", "true"}, Case{true, true, false, "1", "true", "false"}}) {
        client.ZjednodusenyRezim(c.simplified);
        client.Overeni(c.verification);
        client.Odeslat(0, c.firstSending, "R1", "2017-07-01 10:00:00", "", "10");
        const Doc doc = parse();
        const xmlNodePtr trzba = findElement(xmlDocGetRootElement(doc.get()), kEet, "Trzba");
        EXPECT_EQ(schemaErrors(trzba), "");
        EXPECT_EQ(attributes(findElement(trzba, kEet, "Data"))["rezim"], c.rezim);
        auto head = attributes(findElement(trzba, kEet, "Hlavicka"));
        EXPECT_EQ(head["overeni"], c.overeni);
        EXPECT_EQ(head["prvni_zaslani"], c.prvni);
    }
}

TEST_F(Message, BodyIsSignedWithTheCertificateToken)
{
    client.Odeslat(0, true, "R1", "2017-07-01 10:00:00", "", "10");
    const Doc doc = parse();
    const xmlNodePtr root = xmlDocGetRootElement(doc.get());
    const char *wsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
    const char *ds = "http://www.w3.org/2000/09/xmldsig#";
    const xmlNodePtr token = findElement(root, wsse, "BinarySecurityToken");
    ASSERT_NE(token, nullptr);
    // The token is the playground certificate in DER, Base64.
    testutil::TempDir dir;
    testutil::extractPlayground(dir);
    // Turns the certificate into DER and then into Base64 on a single line with the openssl tool,
    // independently of the client's own code.
    const std::string der =
        testutil::run("openssl x509 -in '" + (dir / "cert.pem") + "' -outform DER | openssl base64 -A");
    EXPECT_EQ(content(token), der);

    const xmlNodePtr reference = findElement(root, ds, "Reference");
    ASSERT_NE(reference, nullptr);
    const xmlNodePtr body = findElement(root, "http://schemas.xmlsoap.org/soap/envelope/", "Body");
    // Asks for the Id in the WS-Security namespace, since that is the attribute the signature
    // refers to. xmlGetNsProp returns a copy, which has to be released with xmlFree.
    xmlChar *id =
        xmlGetNsProp(body, BAD_CAST "Id",
                     BAD_CAST "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
    ASSERT_NE(id, nullptr);
    // The reference must name the Id of the Body with a # in front. This ties the signature to the
    // Body and not to some other element.
    EXPECT_EQ(attributes(reference)["URI"], std::string("#") + reinterpret_cast<const char *>(id));
    xmlFree(id);
    EXPECT_FALSE(content(findElement(root, ds, "SignatureValue")).empty());
    EXPECT_FALSE(content(findElement(root, ds, "DigestValue")).empty());
}

TEST_F(Message, ValuesThatCannotBeSentAreReportedWithoutSending)
{
    // An unknown name gives -1 and a value that is not an amount gives -2; success is 0.
    EXPECT_EQ(client.SetHodnota("T_Neznama", "1.00"), -1);
    EXPECT_EQ(client.SetHodnota("T_DPH1", "deset"), -2);

    struct Case {
        const char *datTrzby, *celk;
    };
    // One case has a bad total and the other a bad date, each beside a good value, so both are
    // checked on their own.
    for (const Case &c : {Case{"2017-07-01 10:00:00", "deset"}, Case{"včera", "10.00"}}) {
        SCOPED_TRACE(std::string(c.datTrzby) + " / " + c.celk);
        EXPECT_EQ(client.Odeslat(0, true, "R1", c.datTrzby, "", c.celk), "");
        // InvalidData, not ConnectionFailed: the values are refused before the client tries the
        // port where nothing listens.
        EXPECT_EQ(client.outcome(), regclient::Outcome::InvalidData);
        EXPECT_TRUE(client.FIK().empty());
        EXPECT_FALSE(client.Chyba().empty());
        EXPECT_EQ(client.PKP().size(), 344u);  // codes are known even so
        EXPECT_EQ(client.BKP().size(), 44u);
    }
}

}  // namespace
