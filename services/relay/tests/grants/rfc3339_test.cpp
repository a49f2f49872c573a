/*
 * Checks that parse_rfc3339 accepts only the full date-time form with seconds and an explicit
 * offset, and turns it into a UtcInstant of Unix seconds and nanoseconds. It also checks that
 * parsed instants compare in time order. Each accepted case is checked against the instant at UTC,
 * which shows that the offset is subtracted from local time. Each refused case names the single
 * rule it breaks. A leap second is held as second 59 with nanoseconds of one billion or more,
 * which keeps it between that second and the next minute.
 */
#include "grants/rfc3339.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

// Unix seconds of 2024-02-29T12:34:56Z, shared by the cases that write this instant in different
// forms.
constexpr std::int64_t k20240229T123456Z = 1709210096;

// Lower-case 't' and 'z' and a space are accepted in place of 'T' and 'Z', and '-00:00' reads like
// '+00:00'. The sign may also be the bytes E2 88 92. Worked offset: 18:04:56+05:30 minus 5 h 30
// min is 12:34:56Z. For 00:30:00+23:59, 1704069000 (00:30Z that day) minus 23×3600+59×60 = 86340
// seconds gives the result.
TEST(Rfc3339, AcceptsDateTimesAndAppliesTheirOffset) {
  const struct {
    std::string text;
    // The expected instant is written as {unix_seconds, nanoseconds}. Years 0000 and 1969 show
    // that negative seconds are allowed.
    UtcInstant instant;
  } cases[] = {
      {"1970-01-01T00:00:00Z", {0, 0}},
      {"2024-02-29T12:34:56Z", {k20240229T123456Z, 0}},
      {"2024-02-29t12:34:56z", {k20240229T123456Z, 0}},
      {"2024-02-29 12:34:56Z", {k20240229T123456Z, 0}},
      {"2024-02-29T12:34:56+00:00", {k20240229T123456Z, 0}},
      {"2024-02-29T12:34:56-00:00", {k20240229T123456Z, 0}},
      {"2024-02-29T18:04:56+05:30", {k20240229T123456Z, 0}},
      {"2024-02-29T07:34:56-05:00", {k20240229T123456Z, 0}},
      {"2024-02-29T07:34:56\xE2\x88\x92"
       "05:00",
       {k20240229T123456Z, 0}},
      {"2024-03-01T01:34:56+13:00", {k20240229T123456Z, 0}},
      {"2024-01-01T00:30:00+23:59", {1704069000 - 86340, 0}},
      {"2024-01-01T00:30:00-23:59", {1704069000 + 86340, 0}},
      {"2024-02-29T12:34:56.5Z", {k20240229T123456Z, 500000000}},
      {"2024-02-29T12:34:56.000000001Z", {k20240229T123456Z, 1}},
      {"2024-02-29T12:34:56.123456789Z", {k20240229T123456Z, 123456789}},
      {"2024-02-29T12:34:56.1234567899999Z", {k20240229T123456Z, 123456789}},
      {"2024-02-29T12:34:56.0Z", {k20240229T123456Z, 0}},
      {"2000-02-29T00:00:00Z", {951782400, 0}},
      {"1969-12-31T23:59:59Z", {-1, 0}},
      {"0000-01-01T00:00:00Z", {-62167219200, 0}},
      {"9999-12-31T23:59:59.999999999Z", {253402300799, 999999999}},
      {"2016-12-31T23:59:60Z", {1483228799, 1000000000}},
      {"2016-12-31T23:59:60.25Z", {1483228799, 1250000000}},
      {"2017-01-01T00:59:60+01:00", {1483228799, 1000000000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value());
    // Second 60 gives the seconds of second 59 (1483228799) with 1000000000 nanoseconds, and .25
    // adds to that, giving 1250000000. 00:59:60+01:00 is the same leap second.
    EXPECT_EQ(parsed->unix_seconds, c.instant.unix_seconds);
    // A fraction of up to nine digits fills nanoseconds from the left, so .5 gives 500000000.
    // Digits past the ninth are dropped without rounding, so .1234567899999 gives 123456789.
    EXPECT_EQ(parsed->nanoseconds, c.instant.nanoseconds);
  }
}

// The whole string must match: a leading or trailing blank, or text after the offset, fails
// instead of being ignored. Days are checked against month length and Gregorian leap years, so
// 1900-02-29 fails while 2000-02-29 passes.
TEST(Rfc3339, RefusesAnythingOutsideTheStrictForm) {
  const struct {
    const char* why;
    // An offset needs two-digit hours below 24 and two-digit minutes below 60, joined by a colon.
    // The dash bytes E2 80 93 are refused as a sign. Second 61 fails.
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"date only", "2024-02-29"},
      {"no seconds", "2024-02-29T12:34Z"},
      {"no offset", "2024-02-29T12:34:56"},
      {"no offset after fraction", "2024-02-29T12:34:56.5"},
      {"offset without colon", "2024-02-29T12:34:56+0530"},
      {"offset hours only", "2024-02-29T12:34:56+05"},
      {"one-digit offset hour", "2024-02-29T12:34:56+5:30"},
      {"offset of 24 hours", "2024-02-29T12:34:56+24:00"},
      {"offset minutes 60", "2024-02-29T12:34:56+05:60"},
      {"another unicode dash as sign",
       "2024-02-29T12:34:56\xE2\x80\x93"
       "05:00"},
      {"text after Z", "2024-02-29T12:34:56Zx"},
      {"blank after Z", "2024-02-29T12:34:56Z "},
      {"text after offset", "2024-02-29T12:34:56+05:30:00"},
      {"leading blank", " 2024-02-29T12:34:56Z"},
      {"29 February of a common year", "2023-02-29T12:34:56Z"},
      {"29 February of a century year", "1900-02-29T12:34:56Z"},
      {"31 April", "2024-04-31T12:34:56Z"},
      {"day 00", "2024-01-00T12:34:56Z"},
      {"day 32", "2024-01-32T12:34:56Z"},
      {"month 00", "2024-00-10T12:34:56Z"},
      {"month 13", "2024-13-10T12:34:56Z"},
      {"hour 24", "2024-02-29T24:00:00Z"},
      {"minute 60", "2024-02-29T12:60:00Z"},
      {"second 61", "2024-02-29T12:34:61Z"},
      {"point without digits", "2024-02-29T12:34:56.Z"},
      {"comma as decimal mark", "2024-02-29T12:34:56,5Z"},
      {"other separator", "2024-02-29_12:34:56Z"},
      {"two separators", "2024-02-29T 12:34:56Z"},
      {"one-digit month", "2024-2-29T12:34:56Z"},
      {"five-digit year", "20240-02-29T12:34:56Z"},
      {"signed year", "+2024-02-29T12:34:56Z"},
      {"basic format", "20240229T123456Z"},
      {"lower-case offset letter other than z", "2024-02-29T12:34:56u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each refused text gives nullopt, never a partial instant.
    EXPECT_EQ(parse_rfc3339(c.text), std::nullopt);
  }
}

// The leap second is held as second 59 plus at least one billion nanoseconds. So
// 23:59:60.999999999 is (1483228799, 1999999999), which is still below the next minute's
// (1483228800, 0).
TEST(Rfc3339, LeapSecondOrdersAfterSecond59AndBeforeTheNextMinute) {
  const auto last_of_59 = parse_rfc3339("2016-12-31T23:59:59.999999999Z");
  const auto leap = parse_rfc3339("2016-12-31T23:59:60Z");
  const auto late_leap = parse_rfc3339("2016-12-31T23:59:60.999999999Z");
  const auto next_minute = parse_rfc3339("2017-01-01T00:00:00Z");
  ASSERT_TRUE(last_of_59 && leap && late_leap && next_minute);
  EXPECT_LT(*last_of_59, *leap);
  EXPECT_LT(*leap, *late_leap);
  EXPECT_LT(*late_leap, *next_minute);
}

TEST(Rfc3339, InstantsOrderAcrossOffsets) {
  // The local clock reads later, but +01:00 turns 12:00 into 11:00Z, half an hour before 11:30Z.
  const auto earlier = parse_rfc3339("2024-02-29T12:00:00+01:00");  // 11:00Z
  const auto later = parse_rfc3339("2024-02-29T11:30:00Z");
  ASSERT_TRUE(earlier && later);
  EXPECT_LT(*earlier, *later);
}

}  // namespace
}  // namespace relay
