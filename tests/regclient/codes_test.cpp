// PKP/BKP against the openssl tool, and loading of certificate files.

#include "regclient/codes.h"
#include "regclient/credentials.h"
#include "regclient/eetclient.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <memory>

using regclient::CertificateError;
using regclient::Credentials;
using testutil::run;
using testutil::TempDir;

namespace {

// Compares the client's PKP and BKP with reference codes made by the openssl command line tool,
// and checks which certificate files can be loaded. The playground key and certificate are
// unpacked once into a temporary directory that all tests of the suite share, so files written
// there need names that do not clash. One path runs from Credentials::load through computeCodes to
// the comparison with opensslCodes. The last test goes through EetClient instead, where an
// unusable certificate comes out of Odeslat as an exception and not as an outcome.
class SecurityCodes : public ::testing::Test {
protected:
    // Leaves key.pem and cert.pem in the directory; opensslCodes and the legacy export below read
    // them from there.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<TempDir>();
        testutil::extractPlayground(*dir);
    }
    static void TearDownTestSuite() { dir.reset(); }

    // The reference codes, made by the openssl tool alone.
    static regclient::SecurityCodes opensslCodes(const std::string &plaintext)
    {
        testutil::writeFile(*dir / "plain.txt", plaintext);
        // Signs the SHA-256 of the text. With an RSA key openssl uses PKCS#1 v1.5 padding by
        // default, which has no random part, so the same key and text give the same bytes and the
        // results can be compared for equality.
        run("openssl dgst -sha256 -sign '" + (*dir / "key.pem") + "' -out '" + (*dir / "sig.bin") + "' '" +
            (*dir / "plain.txt") + "'");
        regclient::SecurityCodes c;
        // The option -A keeps the Base64 on one line; otherwise openssl would break it up and it
        // could not equal the PKP.
        c.pkp = run("openssl base64 -A -in '" + (*dir / "sig.bin") + "'");
        // The hash is taken over the raw signature bytes, not over their Base64 text. With -r the
        // digest comes first on the line, so its 40 digits can be cut off the front.
        const std::string sha1 = run("openssl dgst -sha1 -r '" + (*dir / "sig.bin") + "'").substr(0, 40);
        // Puts a hyphen before digits 8, 16, 24 and 32, which gives five groups of eight, and
        // turns the letters to upper case.
        for (std::size_t i = 0; i < sha1.size(); ++i) {
            if (i > 0 && i % 8 == 0)
                c.bkp += '-';
            c.bkp += static_cast<char>(std::toupper(static_cast<unsigned char>(sha1[i])));
        }
        return c;
    }

    static std::unique_ptr<TempDir> dir;
};
std::unique_ptr<TempDir> SecurityCodes::dir;

TEST_F(SecurityCodes, PlaintextJoinsTheSixValuesInProtocolOrder)
{
    EXPECT_EQ(regclient::pkpPlaintext("CZ00000019", "273", "/5546/RO24", "0/6460/ZQ42", "2016-08-05T00:30:12+02:00",
                                      "34113.00"),
              "CZ00000019|273|/5546/RO24|0/6460/ZQ42|2016-08-05T00:30:12+02:00|34113.00");
}

TEST_F(SecurityCodes, PkpIsOpensslSignatureAndBkpItsSha1)
{
    const Credentials cert = Credentials::load(eetsim_test::playgroundCertificate(), testutil::kPlaygroundPassword);
    // The texts differ in what might upset the codes: a negative amount, a space inside a field
    // and a zero total.
    for (const std::string plaintext : {
             "CZ00000019|273|/5546/RO24|0/6460/ZQ42|2016-08-05T00:30:12+02:00|34113.00",
             "CZ00000019|1|K1|2017/15|2017-07-01T10:00:00+02:00|-80.00",
             "CZ00000019|999999|pokladna 2|A-1|2017-01-10T10:00:00+01:00|0.00",
         }) {
        SCOPED_TRACE(plaintext);
        const regclient::SecurityCodes expected = opensslCodes(plaintext);
        const regclient::SecurityCodes codes = regclient::computeCodes(cert.key(), plaintext);
        EXPECT_EQ(codes.pkp, expected.pkp);
        EXPECT_EQ(codes.bkp, expected.bkp);
        EXPECT_EQ(codes.pkp.size(), 344u);
        EXPECT_EQ(codes.bkp.size(), 44u);
    }
}

TEST_F(SecurityCodes, WindowsStyleRc2FileLoadsWithTheSameKey)
{
    const std::string legacy = *dir / "legacy.p12";
    const std::string password = "Export-z-Windows-7";
    // The -legacy switch makes openssl use the old algorithms, RC2 among them, for the export.
    run("openssl pkcs12 -export -legacy -in '" + (*dir / "cert.pem") + "' -inkey '" + (*dir / "key.pem") + "' -out '" +
        legacy + "' -passout pass:" + password);
    // Make sure the file really is of the kind that needs the legacy provider.
    ASSERT_NE(
        run("openssl pkcs12 -legacy -info -noout -in '" + legacy + "' -passin pass:" + password + " 2>&1").find("RC2"),
        std::string::npos);

    const Credentials fromLegacy = Credentials::load(legacy, password);
    // The export was made from the unpacked PEM files, so currentCertificate() has to hold the
    // same key and certificate for the comparisons to pass.
    const Credentials original = Credentials::load(eetsim_test::currentCertificate(), testutil::kPlaygroundPassword);
    const std::string plaintext = "CZ00000019|273|1|R1|2017-01-10T10:00:00+01:00|10.00";
    // Signing is deterministic, so equal signatures of one text show that both files gave the same
    // private key.
    EXPECT_EQ(regclient::computeCodes(fromLegacy.key(), plaintext).pkp,
              regclient::computeCodes(original.key(), plaintext).pkp);
    EXPECT_EQ(fromLegacy.certificateBase64(), original.certificateBase64());
}

TEST_F(SecurityCodes, UnusableCertificateThrowsFromOdeslatWithoutThePassword)
{
    const std::string secret = "Velmi-Tajne-Heslo-42";
    testutil::writeFile(*dir / "not-a-certificate.p12", "this is text, not PKCS#12\n");
    // A real certificate with junk after it: read whole, it would pass.
    testutil::writeFile(*dir / "oversized.p12", testutil::readFile(eetsim_test::playgroundCertificate()) +
                                                    std::string(regclient::kMaxCertificateFileSize, '\0'));
    ASSERT_EQ(::mkfifo((*dir / "pipe.p12").c_str(), 0600), 0);
    struct Case {
        const char *what;
        std::string path;
        std::string password;
        const char *why;
    };
    // The device and the pipe would be read, or waited for, without end.
    const Case cases[] = {
        {"missing file", *dir / "missing.p12", secret, "nelze otevřít"},
        {"wrong password", eetsim_test::playgroundCertificate(), secret, "chybné heslo"},
        {"not PKCS#12", *dir / "not-a-certificate.p12", secret, "není certifikát PKCS#12"},
        {"no file named", "", secret, "není zadán"},
        {"endless device", "/dev/zero", testutil::kPlaygroundPassword, "není obyčejný soubor"},
        {"pipe nobody writes", *dir / "pipe.p12", testutil::kPlaygroundPassword, "není obyčejný soubor"},
        {"over the size limit", *dir / "oversized.p12", testutil::kPlaygroundPassword, "je větší než 1024 KiB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regclient::EetClient client;
        client.SetURL("https://127.0.0.1:" + std::to_string(eetsim_test::unusedPort()) + "/");
        client.DIC("CZ00000019");
        client.CertHeslo(c.password);
        client.CertSb(c.path);
        // A missing exception is recorded as a failure and the loop goes on to the next case. An
        // exception of another type is not caught here and fails the test.
        try {
            client.Odeslat(0, true, "R1", "2017-01-10 10:00:00", "", "1.00");
            ADD_FAILURE() << "no exception";
        } catch (const CertificateError &e) {
            const std::string text = e.what();
            // Error texts end up in logs and on screens, so the password must not be part of them,
            // while the path and the reason must be.
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
            EXPECT_NE(text.find(c.path), std::string::npos) << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
        }
    }
}

}  // namespace
