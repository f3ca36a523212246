// regpost.ini reading rules and the reception time form.

#include "regpost/config.h"
#include "regpost/sender.h"

#include "support/regpostfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using regpost_test::PrintTo;

// Gives each test a path for an ini file and removes the file afterwards. The process number in
// the name keeps test processes running at the same time apart.
class RegpostConfigFile : public ::testing::Test {
protected:
    // Only names the path; no file exists until load() writes one, which the test of the missing
    // file needs.
    RegpostConfigFile()
        : path_(std::filesystem::temp_directory_path() / ("regpost-config-" + std::to_string(::getpid()) + ".ini"))
    {
    }
    // Removing a file that was never written is no error, so tests that skip load() end cleanly
    // too.
    ~RegpostConfigFile() override { std::filesystem::remove(path_); }

    regpost::Config load(const std::string &text)
    {
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before loadConfig reads it. Binary mode keeps the line ends as the test gives them.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
        auto c = regpost::loadConfig(path_);
        EXPECT_TRUE(c.has_value());
        // The check above does not stop the test, so a missing configuration falls back to a
        // default one instead of reading an empty optional.
        return c.value_or(regpost::Config{});
    }

    std::filesystem::path path_;
};

// No file and an empty file differ: the first gives no configuration, the second one full of
// defaults.
TEST_F(RegpostConfigFile, MissingFileIsNoConfiguration)
{
    EXPECT_FALSE(regpost::loadConfig(path_).has_value());
}

TEST_F(RegpostConfigFile, EmptyFileGivesTheDefaults)
{
    const auto c = load("");
    EXPECT_EQ(c.database.host, "");
    EXPECT_EQ(c.database.user, "");
    EXPECT_EQ(c.database.database, "");
    EXPECT_EQ(c.database.port, 3306u);
    EXPECT_EQ(c.eet.url, "https://pg.eet.cz:443/eet/services/EETServiceSOAP/v3");
    EXPECT_EQ(c.eet.timeoutMs, 2000);
    // Verification is on unless turned off, so a configuration without the key registers no sale.
    EXPECT_TRUE(c.eet.overeni);
    EXPECT_EQ(c.eet.caSoubor, "");
}

TEST_F(RegpostConfigFile, ReadsTextKeysTrimmedAndWithoutRegardToCase)
{
    // Keys come in lower, upper and mixed case, and the blanks around the host are dropped. The
    // password is split off at the first equals sign only and keeps its inner blank: "a b=c".
    const auto c = load("[mysql]\r\nip = db.firma.cz \r\nUSER=pokl\r\nPassword=a b=c\r\nDatabase=varnel\r\n"
                        "[eet]\r\nurl=https://127.0.0.1:1/x\r\ndic=CZ00000019\r\ncertheslo=eet\r\n"
                        "CertSoubor=/etc/k.p12\r\nIdProvoz=11\r\nIdKasa=K1\r\nCaSoubor=/tmp/ca.pem\r\n");
    EXPECT_EQ(c.database.host, "db.firma.cz");
    EXPECT_EQ(c.database.user, "pokl");
    EXPECT_EQ(c.database.password, "a b=c");
    EXPECT_EQ(c.database.database, "varnel");
    EXPECT_EQ(c.eet.url, "https://127.0.0.1:1/x");
    EXPECT_EQ(c.eet.dic, "CZ00000019");
    EXPECT_EQ(c.eet.certHeslo, "eet");
    EXPECT_EQ(c.eet.certSoubor, "/etc/k.p12");
    EXPECT_EQ(c.eet.idProvoz, "11");
    EXPECT_EQ(c.eet.idKasa, "K1");
    EXPECT_EQ(c.eet.caSoubor, "/tmp/ca.pem");
}

// One text is given to three keys, and the last three fields say what each makes of it.
struct IntegerCase {
    const char *name;
    const char *text;  // nullptr: key missing
    unsigned port;
    int timeoutMs;
    bool overeni;
};

class RegpostIntegerKeys : public RegpostConfigFile, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(RegpostIntegerKeys, DecimalOrHexadecimalElseTheDefault)
{
    const IntegerCase &k = GetParam();
    std::string text = "[MySql]\r\n";
    // Without a text only the section headings are written, so the keys are truly missing and not
    // empty.
    if (k.text)
        text += std::string("Port=") + k.text + "\r\n";
    text += "[EET]\r\n";
    if (k.text)
        text += std::string("Timeout=") + k.text + "\r\nOvereni=" + k.text + "\r\n";
    const auto c = load(text);
    EXPECT_EQ(c.database.port, k.port);
    EXPECT_EQ(c.eet.timeoutMs, k.timeoutMs);
    EXPECT_EQ(c.eet.overeni, k.overeni);
}

// Both hexadecimal forms give 12*256 + 14*16 + 11 = 3307. A number with a trailing letter is
// dropped whole: "12x" is not 12. Too large differs by key: 70000 is above 65535, so the port
// returns to its default, while the time-out is cut to 30000. Even 9999999999, beyond a 32-bit
// int, counts as too large and not as unreadable.
INSTANTIATE_TEST_SUITE_P(Regpost, RegpostIntegerKeys,
                         ::testing::Values(IntegerCase{"Missing", nullptr, 3306, 2000, true},
                                           IntegerCase{"Empty", "", 3306, 2000, true},
                                           IntegerCase{"Letters", "abc", 3306, 2000, true},
                                           IntegerCase{"TrailingLetter", "12x", 3306, 2000, true},
                                           IntegerCase{"Decimal", "3307", 3307, 3307, true},
                                           IntegerCase{"HexWith0x", "0x0CEB", 3307, 3307, true},
                                           IntegerCase{"HexWithDollar", "$CEB", 3307, 3307, true},
                                           // zero turns verification off; a port or
                                           // time-out of zero is unusable
                                           IntegerCase{"Zero", "0", 3306, 2000, false},
                                           IntegerCase{"HexZero", "0x0", 3306, 2000, false},
                                           IntegerCase{"Negative", "-5", 3306, 2000, true},
                                           // a time-out longer than the cap would
                                           // only hold the till
                                           IntegerCase{"AbovePortRange", "70000", 3306, 30000, true},
                                           IntegerCase{"AboveInt", "9999999999", 3306, 30000, true}),
                         regpost_test::caseName<RegpostIntegerKeys::ParamType>);

// What the message can carry, as it goes out: rounded to hellers, below
// 100 000 000 either way.
TEST(RegpostAmount, TakesWhatTheMessageCanCarry)
{
    // 99999999.994 rounds down to 99999999.99 and fits. Leading zeros do not count towards the
    // size, and more than two decimals are allowed.
    for (const char *good :
         {"0", "0.00", "-80", "1234.5", "99999999.99", "99999999.994", "-99999999.994", "000000099999999.99", "0.005"})
        EXPECT_TRUE(regpost::isAmount(good)) << good;
    // 99999999.995 rounds up to 100000000.00 and is out. The form is strict: minus is the only
    // sign, and a point needs digits on both sides.
    for (const char *bad : {"", "-", "100000000", "100000000.00", "99999999.995", "99999999.999", "-99999999.995",
                            "-100000000", "+5", "5.", ".5", "1,50", "1e3", " 1", "1 ", "--1", "0x10"})
        EXPECT_FALSE(regpost::isAmount(bad)) << bad;
}

// The offset is cut off, not applied: 10:00:01+01:00 stays 10:00:01.
TEST(RegpostReceptionTime, StoredAsTheFirstNineteenCharacters)
{
    EXPECT_EQ(regpost::receptionTime("2017-01-10T10:00:01+01:00"), (db::DateTime{2017, 1, 10, 10, 0, 1, false}));
    EXPECT_EQ(regpost::receptionTime("2017-07-01T23:59:59+02:00"), (db::DateTime{2017, 7, 1, 23, 59, 59, false}));
    EXPECT_EQ(regpost::receptionTime(""), std::nullopt);
    EXPECT_EQ(regpost::receptionTime("2017-01-10T10:00"), std::nullopt);
    // Longer than nineteen characters, so it is the form that fails here and not the length, as in
    // the case above.
    EXPECT_EQ(regpost::receptionTime("yesterday at ten o'clock"), std::nullopt);
}

}  // namespace
