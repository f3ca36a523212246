// Mode 1: a sale stored, sent to eet-sim over HTTPS and its outcome recorded.

#include "dbfixture.h"

using namespace regpost_test;
using eetsim_test::LogField;

namespace {

using regpost_test::PrintTo;

// Adds nothing to the shared fixture; the name of its own groups the mode 1 tests that take no
// parameter.
class RegpostSale : public RegpostDb {};

// Follows one accepted sale through three places that must agree: the answer of the run, the log
// of eet-sim and the row in eet.
TEST_F(RegpostSale, AcceptedFillsEveryColumnAndAnswersTheFik)
{
    startSim();
    configure();
    // Thirteen different amounts, so that two swapped columns cannot pass. They are given with
    // zero, one or two decimals and must come back with two: "1.5" as "1.50", "-80" as "-80.00"
    // with its sign kept.
    const Amounts amounts{"1.5", "1000", "210", "3", "0.45", "4", "0.4", "5", "6", "7", "8", "9", "-80"};
    const Amounts stored{"1.50", "1000.00", "210.00", "3.00", "0.45", "4.00",  "0.40",
                         "5.00", "6.00",    "7.00",   "8.00", "9.00", "-80.00"};

    const auto run = folder.run(saleArgument("2017/000123", "2017-01-10 10:00:00", "1234.5", amounts));

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto log = simLog();
    // Stops the test here, because the next line reads the first entry.
    ASSERT_EQ(log.size(), 1u);
    const auto &sent = log[0];
    EXPECT_EQ(run.answer(), sent[LogField::kFik]);
    // A FIK is a UUID of 36 characters, a hyphen and two more characters: 39 in all.
    EXPECT_EQ(run.answer().size(), 39u);
    EXPECT_EQ(sent[LogField::kCelkTrzba], "1234.50");
    // Relies on the amount fields of the log standing side by side in the order of kAmountColumns;
    // a field put between them would shift the comparison.
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(sent[LogField::kZaklNepodlDph + i], stored[i]) << kAmountColumns[i];
    EXPECT_EQ(sent[LogField::kIdProvoz], "11");
    EXPECT_EQ(sent[LogField::kIdPokl], "K1");
    EXPECT_EQ(sent[LogField::kPrvniZaslani], "true");
    EXPECT_EQ(sent[LogField::kRezim], "0");

    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("idkasa"), "K1");
    EXPECT_EQ(r.text("idprovoz"), "11");
    EXPECT_EQ(r.text("uctenka_cislo"), "2017/000123");
    EXPECT_EQ(r.text("dat_trzby"), "2017-01-10 10:00:00");
    EXPECT_EQ(r.text("celk_trzba"), "1234.50");
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(r.text(kAmountColumns[i]), stored[i]) << kAmountColumns[i];
    EXPECT_EQ(r.text("uuid_zpravy"), sent[LogField::kUuidZpravy]);
    EXPECT_EQ(r.text("pkp"), sent[LogField::kPkp]);
    EXPECT_EQ(r.text("bkp"), sent[LogField::kBkp]);
    // The signed text is six fields joined by bars. The time is in its sent form with the offset,
    // not as the column dat_trzby holds it, and the total "1234.5" has become 1234.50.
    EXPECT_EQ(r.text("pkpplain"), "CZ00000019|11|K1|2017/000123|" + sent[LogField::kDatTrzby] + "|1234.50");
    EXPECT_NE(r.text("zprava_xml").find(sent[LogField::kUuidZpravy]), std::string::npos);
    EXPECT_NE(r.text("zprava_xml").find(sent[LogField::kPkp]), std::string::npos);
    EXPECT_EQ(r.text("fik"), run.answer());
    // Success leaves chyba NULL, not an empty text.
    EXPECT_TRUE(r.isNull("chyba"));
    EXPECT_FALSE(r.isNull("dat_prijeti"));
    // The sending time, as the message carried it, without its offset.
    std::string datOdesl = sent[LogField::kDatOdesl].substr(0, 19);
    // Position 10 holds the T between date and time: 2017-01-10T10:00:00 becomes 2017-01-10
    // 10:00:00, the form in which the column is read back.
    datOdesl[10] = ' ';
    EXPECT_EQ(r.text("dat_odesl"), datOdesl);
    // One run stores exactly one row.
    EXPECT_FALSE(r.next());

    // Written by neither program: the column defaults stay.
    auto defaults = database.connection().query(
        "select prvni_zaslani = default(prvni_zaslani) as p, rezim = default(rezim) as z from eet");
    // The server compares each column with its own default and answers 1 for equal, so the test
    // need not repeat the defaults of the schema.
    ASSERT_TRUE(defaults.next());
    EXPECT_EQ(defaults.toInt("p"), 1);
    EXPECT_EQ(defaults.toInt("z"), 1);
}

// Every value is sent in the form of the message and the sale time carries
// the offset in force on that day, whatever the offset of today.
TEST_F(RegpostSale, TimeStampsCarryTheOffsetOfTheirMoment)
{
    startSim();
    configure();
    // The same clock time in winter and in summer: Prague is one hour ahead of UTC in January and
    // two in July.
    const std::pair<const char *, const char *> cases[] = {
        {"2017-01-10 10:00:00", "2017-01-10T10:00:00+01:00"},
        {"2017-07-01 10:00:00", "2017-07-01T10:00:00+02:00"},
    };
    for (const auto &[saleTime, sentTime] : cases) {
        SCOPED_TRACE(saleTime);
        // The zone is set for the run itself, so the result does not depend on the machine. The
        // sale time within the receipt number keeps the two sales apart.
        const auto run = folder.run(saleArgument(std::string("T ") + saleTime, saleTime), {"TZ=Europe/Prague"});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        // The service keeps running through both cases and its log grows, so the last entry is the
        // one of this run.
        const auto sent = simLog().back();
        EXPECT_EQ(run.answer(), sent[LogField::kFik]);
        EXPECT_EQ(sent[LogField::kDatTrzby], sentTime);
        // Zero amounts go out as 0.00 too.
        for (std::size_t i = 0; i < 13; ++i)
            EXPECT_EQ(sent[LogField::kZaklNepodlDph + i], "0.00") << kAmountColumns[i];
        // The sending time is the present, so either offset is right, depending on the season in
        // which the test runs.
        const std::string offset = sent[LogField::kDatOdesl].substr(19);
        EXPECT_TRUE(offset == "+01:00" || offset == "+02:00") << sent[LogField::kDatOdesl];
        // The second time round the table holds both sales; the FIK picks the row of this run.
        auto r = rows("fik = ?", {db::text(run.answer())});
        ASSERT_TRUE(r.next());
        EXPECT_NE(r.text("pkpplain").find(std::string("|") + sentTime + "|"), std::string::npos);
    }
}

struct VerificationCase {
    const char *name;
    std::optional<std::string> overeni;
};

class RegpostVerification : public RegpostDb, public ::testing::WithParamInterface<VerificationCase> {};

// A verified sale comes back with an error text even when all is well: the row gets "kod 0: " in
// chyba and no FIK, and the run answers the PKP with exit code 0.
TEST_P(RegpostVerification, ChecksWithoutRegisteringAndAnswersThePkp)
{
    startSim();
    configure({{"Overeni", GetParam().overeni}});

    const auto run = folder.run(saleArgument("V/1"));

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(simLog().empty());
    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(run.answer(), r.text("pkp"));
    // The PKP is a signature of 256 bytes in Base64: 86 groups of four characters, 344 in all.
    EXPECT_EQ(run.answer().size(), 344u);
    EXPECT_FALSE(r.isNull("dat_odesl"));
    EXPECT_TRUE(r.isNull("fik"));
    EXPECT_TRUE(r.isNull("dat_prijeti"));
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(r.text("chyba").rfind("kod 0: ", 0), 0u) << r.text("chyba");
}

// None of the three values is a zero, the one number that turns verification off; a missing or
// unreadable key leaves it on.
INSTANTIATE_TEST_SUITE_P(Regpost, RegpostVerification,
                         ::testing::Values(VerificationCase{"Missing", std::nullopt}, VerificationCase{"One", "1"},
                                           VerificationCase{"Letters", "ano"}),
                         caseName<RegpostVerification::ParamType>);

// Https is the normal service, Down a URL where nobody listens, and PlainHttp a service without
// encryption.
enum class Service { Https, Down, PlainHttp };

struct FailedCase {
    const char *name;
    const char *receipt;  // eet-sim picks a fault by the receipt number
    Service service;
    const char *chybaPart;  // what the stored error must say
};

class RegpostFailedSend : public RegpostDb, public ::testing::WithParamInterface<FailedCase> {};

// However the send fails, the sale is already stored, so the run counts as a success for its
// caller: exit code 0 and the PKP in place of the FIK.
TEST_P(RegpostFailedSend, LeavesTheRowFailedAndAnswersThePkp)
{
    const FailedCase &c = GetParam();
    eetsim_test::SimOptions o;
    // Five times the Timeout of 300 ms set below, so the answer to the delayed receipt comes too
    // late.
    o.delayMs = 1500;
    o.https = c.service != Service::PlainHttp;
    startSim(o);
    Keys eet{{"Timeout", "300"}};
    // The simulator runs in this case too, but the URL leads to an unused port, so the connection
    // itself fails.
    if (c.service == Service::Down)
        eet.emplace_back("URL", "https://127.0.0.1:" + std::to_string(eetsim_test::unusedPort()) +
                                    "/eet/services/EETServiceSOAP/v3");
    configure(eet);

    const auto run = folder.run(saleArgument(c.receipt));

    // (A slow service may still register the sale after the client gave up.)
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    auto r = rows();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(run.answer(), r.text("pkp"));
    EXPECT_EQ(run.answer().size(), 344u);
    // Set even where no connection came about: dat_odesl tells of an attempt, not of a delivery.
    EXPECT_FALSE(r.isNull("dat_odesl"));
    EXPECT_FALSE(r.isNull("uuid_zpravy"));
    EXPECT_TRUE(r.isNull("fik"));
    EXPECT_TRUE(r.isNull("dat_prijeti"));
    EXPECT_NE(r.text("chyba").find(c.chybaPart), std::string::npos) << r.text("chyba");
    if (c.service == Service::PlainHttp) {
        EXPECT_TRUE(simLog().empty()) << "the sale went out unencrypted";
    }
}

// The text expected for TooSlow names the Timeout set in the test body, so the two must change
// together.
INSTANTIATE_TEST_SUITE_P(Regpost, RegpostFailedSend,
                         ::testing::Values(FailedCase{"ServiceDown", "F/1", Service::Down, "spojení"},
                                           FailedCase{"TooSlow", "F/DELAY", Service::Https, "300 ms"},
                                           FailedCase{"Http500", "F/HTTP500", Service::Https, "HTTP chybu 500"},
                                           FailedCase{"Dropped", "F/DROP", Service::Https, "bez odpovědi"},
                                           FailedCase{"TemporaryError", "F/TEMP", Service::Https, "kod -1: "},
                                           // A configuration error, named; the sale waits for a re-send.
                                           FailedCase{"PlainHttpUrl", "F/2", Service::PlainHttp,
                                                      "chyba nastavení: URL služby EET \"http://"}),
                         caseName<RegpostFailedSend::ParamType>);

// The keys in mysql are laid over the working database settings, and each case spoils one of them.
struct BrokenCase {
    const char *name;
    Keys mysql;
};

class RegpostBrokenSetup : public RegpostDb, public ::testing::WithParamInterface<BrokenCase> {};

// The database cannot be used: no answer, exit code 1, the reason on
// stderr, and the sale never goes out. (A certificate that cannot be used
// is a failure of the send, after the insert: see queue_test.cpp.)
TEST_P(RegpostBrokenSetup, FailsWithAnEmptyAnswer)
{
    // The service is up and configured, so an empty log shows that regpost did not send, not that
    // it could not.
    startSim();
    configure({}, GetParam().mysql);

    const auto run = folder.run(saleArgument("B/1"));

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.answer(), "");
    EXPECT_NE(run.errors.find("regpost: "), std::string::npos);
    EXPECT_TRUE(simLog().empty());
    // Read through the fixture's own connection, which the spoiled settings do not touch.
    EXPECT_FALSE(rows().next());
}

INSTANTIATE_TEST_SUITE_P(Regpost, RegpostBrokenSetup,
                         ::testing::Values(BrokenCase{"WrongDatabasePassword", {{"Password", "Spatne-DB-Heslo-8"}}},
                                           BrokenCase{"MissingDatabase", {{"Database", "neni_taková"}}}),
                         caseName<RegpostBrokenSetup::ParamType>);

// Each case has one bad field among the three and leaves the others valid, so the refusal can come
// only from that field.
struct InvalidCase {
    const char *name;
    std::string saleTime;
    std::string total;
    std::string dan1;
};

class RegpostInvalidSale : public RegpostDb, public ::testing::WithParamInterface<InvalidCase> {};

// A field the table cannot hold exactly must not be stored as something
// else (a server in a lax SQL mode would store 0 or a zero date).
TEST_P(RegpostInvalidSale, IsRefusedBeforeAnythingIsStored)
{
    const InvalidCase &c = GetParam();
    startSim();
    configure();
    Amounts amounts = kZeroAmounts;
    // Changes a copy of the zero amounts, at the third position, so that an amount other than the
    // total is checked as well.
    amounts[2] = c.dan1;

    const auto run = folder.run(saleArgument("I/1", c.saleTime, c.total, amounts));

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.answer(), "");
    EXPECT_NE(run.errors.find("regpost: "), std::string::npos);
    EXPECT_FALSE(rows().next());
    EXPECT_TRUE(simLog().empty());
}

// A valid time for the cases whose fault lies in an amount.
const std::string kTime = "2017-01-10 10:00:00";

// Some of these would pass a lenient number parser: "1e3" reads as 1000 and a leading blank is
// skipped. The limit holds after rounding and on both sides of zero: -99999999.995 becomes
// -100000000.00, one digit too many.
INSTANTIATE_TEST_SUITE_P(
    Regpost, RegpostInvalidSale,
    ::testing::Values(InvalidCase{"TotalInLetters", kTime, "abc", "0.00"},
                      InvalidCase{"DecimalComma", kTime, "100.00", "12,50"},
                      InvalidCase{"Exponent", kTime, "1e3", "0.00"},
                      InvalidCase{"LeadingBlank", kTime, " 100.00", "0.00"},
                      InvalidCase{"EmptyAmount", kTime, "100.00", ""}, InvalidCase{"BareSign", kTime, "-", "0.00"},
                      InvalidCase{"AboveMessageRange", kTime, "100000000.00", "0.00"},
                      // Eight digits, but sent rounded to hellers they are nine.
                      InvalidCase{"RoundsAboveMessageRange", kTime, "99999999.999", "0.00"},
                      InvalidCase{"AmountRoundsBelowMessageRange", kTime, "100.00", "-99999999.995"},
                      InvalidCase{"NoSuchDay", "2017-02-30 10:00:00", "100.00", "0.00"},
                      InvalidCase{"CzechDateForm", "10.01.2017 10:00:00", "100.00", "0.00"},
                      InvalidCase{"DateOnly", "2017-01-10", "100.00", "0.00"}),
    caseName<RegpostInvalidSale::ParamType>);

}  // namespace
