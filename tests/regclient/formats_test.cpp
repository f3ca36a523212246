// Amount and time stamp forms of the message, UUIDs.

#include "regclient/formats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <set>

namespace {

// Checks, with tables of inputs and results, how amounts and times are turned into the forms used
// in the message, and that UUIDs are random version 4. Amounts and UUIDs need no preparation. The
// time tests depend on the TZ variable, which belongs to the whole process, so their fixture saves
// it before a test and puts it back afterwards. Input that cannot be converted gives an empty
// optional, not an exception.
TEST(Amount, FormatsWithTwoDecimalsOrRefuses)
{
    struct Case {
        const char *in;
        std::optional<std::string> out;
    };
    // Halves are rounded away from zero: 12.345 becomes 12.35 and -0.005 becomes -0.01. A negative
    // amount that rounds to zero loses its sign, so -0.001 gives 0.00. The upper limit applies
    // after rounding: 99999999.995 would become 100000000.00 and is refused, though the input
    // itself is below that.
    const Case cases[] = {
        {"1234.5", "1234.50"},
        {"-80", "-80.00"},
        {"0", "0.00"},
        {"0.00", "0.00"},
        {"12.345", "12.35"},
        {"12.344", "12.34"},
        {"-0.005", "-0.01"},
        {"-0.001", "0.00"},
        {"+3.1", "3.10"},
        {".5", "0.50"},
        {"007", "7.00"},
        {"99999999.99", "99999999.99"},
        {"99999999.995", std::nullopt},
        {"100000000", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1,5", std::nullopt},
        {"1 000", std::nullopt},
        {"12a", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(regclient::formatAmount(c.in), c.out) << "input \"" << c.in << "\"";
}

class LocalTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *tz = std::getenv("TZ");
        // Copies the text, because the pointer from getenv may no longer be valid once setenv has
        // changed the variable. An empty optional stands for a variable that was not set, which is
        // not the same as an empty one.
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    }
    void TearDown() override
    {
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Changes the variable without calling tzset, so localTimestamp itself has to take notice of
    // the new zone between one case and the next.
    static void zone(const char *tz) { ::setenv("TZ", tz, 1); }

private:
    std::optional<std::string> savedTz_;
};

TEST_F(LocalTime, OffsetIsTheOneInForceAtThatMoment)
{
    struct Case {
        const char *tz;
        const char *in;
        const char *out;
    };
    // In Prague the clocks went back from 03:00 to 02:00 on 29 October 2017, so 03:30 came once
    // that day, already at +01:00. Kolkata checks an offset that is not in whole hours, and New
    // York a negative one.
    const Case cases[] = {
        {"Europe/Prague", "2017-01-10 10:00:00", "2017-01-10T10:00:00+01:00"},
        {"Europe/Prague", "2017-07-01 10:00:00", "2017-07-01T10:00:00+02:00"},
        {"Europe/Prague", "2017-07-01T10:00:00", "2017-07-01T10:00:00+02:00"},
        {"Europe/Prague", "2017-10-29 03:30:00", "2017-10-29T03:30:00+01:00"},  // after the switch back
        {"America/New_York", "2017-01-10 10:00:00", "2017-01-10T10:00:00-05:00"},
        {"Asia/Kolkata", "2017-01-10 10:00:00", "2017-01-10T10:00:00+05:30"},
        {"UTC", "2017-07-01 10:00:00", "2017-07-01T10:00:00+00:00"},
        // Already with an offset: kept as given, whatever the local zone.
        {"Europe/Prague", "2017-07-01T10:00:00+01:00", "2017-07-01T10:00:00+01:00"},
        {"Europe/Prague", "2017-07-01T10:00:00Z", "2017-07-01T10:00:00Z"},
    };
    for (const Case &c : cases) {
        zone(c.tz);
        EXPECT_EQ(regclient::localTimestamp(c.in), std::optional<std::string>(c.out)) << c.tz << " " << c.in;
    }
}

TEST_F(LocalTime, MalformedTextIsRefused)
{
    zone("Europe/Prague");
    // Covers a missing time or missing seconds, a month 13, an hour 25, another order of the date,
    // a shortened offset and a trailing space. The text has to match to its last character.
    for (const char *in : {"", "2017-07-01", "2017-07-01 10:00", "2017-13-01 10:00:00", "2017-07-01 25:00:00",
                           "01.07.2017 10:00:00", "2017-07-01 10:00:00+2", "2017-07-01 10:00:00 "})
        EXPECT_EQ(regclient::localTimestamp(in), std::nullopt) << "input \"" << in << "\"";
}

TEST_F(LocalTime, ClockMomentGetsItsOwnOffset)
{
    zone("Europe/Prague");
    // 2017-01-10 09:00:00 UTC and 2017-07-01 08:00:00 UTC.
    const auto winter = std::chrono::system_clock::from_time_t(1484038800);
    const auto summer = std::chrono::system_clock::from_time_t(1498896000);
    // The zone is the same, but the offset follows the moment: 09:00 UTC in January is 10:00 at
    // +01:00, and 08:00 UTC in July is 10:00 at +02:00.
    EXPECT_EQ(regclient::localTimestamp(winter), "2017-01-10T10:00:00+01:00");
    EXPECT_EQ(regclient::localTimestamp(summer), "2017-07-01T10:00:00+02:00");
}

TEST(Uuid, IsFreshVersion4)
{
    // The 4 marks the version and one of 8, 9, a or b the variant. Upper-case digits do not match.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string u = regclient::newUuid4();
        EXPECT_TRUE(std::regex_match(u, v4)) << u;
        seen.insert(u);
    }
    // A repeated UUID would be stored once and leave the set smaller than 100.
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
