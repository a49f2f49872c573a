/*
 * Checks the value parsers behind typed options. parse_unsigned64 and parse_signed32 return a
 * number or a fixed reason text, printable_text makes bytes safe to show, and parse_option_value
 * picks among them by ValueType and wraps the result in an OptionValue. The reason strings are
 * compared verbatim because the command-line parser copies them into its invalid-value messages.
 */
#include "cli/cli_values.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace console {
namespace {

struct NumberCase {
  std::string text;
  bool ok;
  // value is only checked when ok is true, and reason only when it is false.
  std::uint64_t value;  // when ok
  std::string reason;   // when not ok
};

TEST(CliValues, Unsigned64AcceptsDigitsWithOptionalPlusUpToTheMaximum) {
  // Only ASCII digits after at most one leading plus are accepted, and leading zeros are fine. A
  // minus sign (even on zero), whitespace on either side, a decimal point or a hex prefix all give
  // the invalid-digit reason. The largest accepted value is 18446744073709551615; one more, or any
  // longer digit run, gives the too-large reason. An empty string has its own reason, while a lone
  // plus counts as an invalid digit.
  const NumberCase cases[] = {
      {"0", true, 0, ""},
      {"+7", true, 7, ""},
      {"007", true, 7, ""},
      {"18446744073709551615", true, 18446744073709551615ULL, ""},
      {"18446744073709551616", false, 0, "number too large to fit in target type"},
      {"99999999999999999999999", false, 0, "number too large to fit in target type"},
      {"", false, 0, "cannot parse integer from empty string"},
      {"+", false, 0, "invalid digit found in string"},
      {"-1", false, 0, "invalid digit found in string"},
      {"-0", false, 0, "invalid digit found in string"},
      {"1.5", false, 0, "invalid digit found in string"},
      {" 1", false, 0, "invalid digit found in string"},
      {"1 ", false, 0, "invalid digit found in string"},
      {"0x10", false, 0, "invalid digit found in string"},
      {"++1", false, 0, "invalid digit found in string"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    const auto parsed = parse_unsigned64(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*parsed, c.value);
    } else {
      EXPECT_EQ(parsed.error(), c.reason);
    }
  }
}

struct SignedCase {
  std::string text;
  bool ok;
  std::int32_t value;
  std::string reason;
};

TEST(CliValues, Signed32ReadsSixtyFourBitsThenHoldsToTheThirtyTwoBitRange) {
  // Text is first read as a 64-bit signed number, so the failure reason depends on where the value
  // falls. Outside 64 bits it is too large or too small. Inside 64 bits but outside 32 bits, a
  // range message echoes the parsed number; for example "+2147483648" is echoed as 2147483648
  // without its plus. Unlike the unsigned parser, this one accepts "-0".
  const SignedCase cases[] = {
      {"-5", true, -5, ""},
      {"+7", true, 7, ""},
      {"0", true, 0, ""},
      {"-0", true, 0, ""},
      {"2147483647", true, 2147483647, ""},
      {"-2147483648", true, -2147483647 - 1, ""},
      {"2147483648", false, 0, "2147483648 is not in -2147483648..=2147483647"},
      {"+2147483648", false, 0, "2147483648 is not in -2147483648..=2147483647"},
      {"-2147483649", false, 0, "-2147483649 is not in -2147483648..=2147483647"},
      {"9223372036854775807", false, 0, "9223372036854775807 is not in -2147483648..=2147483647"},
      {"-9223372036854775808", false, 0, "-9223372036854775808 is not in -2147483648..=2147483647"},
      {"9223372036854775808", false, 0, "number too large to fit in target type"},
      {"-9223372036854775809", false, 0, "number too small to fit in target type"},
      {"", false, 0, "cannot parse integer from empty string"},
      {"-", false, 0, "invalid digit found in string"},
      {"+-5", false, 0, "invalid digit found in string"},
      {"1e3", false, 0, "invalid digit found in string"},
  };
  for (const SignedCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    const auto parsed = parse_signed32(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*parsed, c.value);
    } else {
      EXPECT_EQ(parsed.error(), c.reason);
    }
  }
}

TEST(CliValues, PrintableTextReplacesEachBadByteAndKeepsGoodOnes) {
  // Each byte that cannot start or continue a valid UTF-8 sequence is replaced by the same
  // three-byte replacement sequence. Well-formed multibyte characters pass through unchanged.
  const std::string bad_byte = printable_text(std::string("a\xFF") + "b\xC3\xA9");
  EXPECT_EQ(bad_byte, std::string("a\xEF\xBF\xBD") + "b\xC3\xA9");
  // A three-byte sequence cut short by '!' gives one replacement per leftover byte, two here,
  // rather than one for the whole fragment.
  const std::string cut_short = printable_text(std::string("\xE2\x82!") + "\xF0\x9F\x98\x80");
  EXPECT_EQ(cut_short, std::string("\xEF\xBF\xBD\xEF\xBF\xBD!") + "\xF0\x9F\x98\x80");
}

TEST(CliValues, OptionValueFollowsTheDeclaredType) {
  // Text may be empty and may start with a dash; only malformed UTF-8 is rejected.
  EXPECT_EQ(std::get<std::string>(*parse_option_value(ValueType::kText, "")), "");
  EXPECT_EQ(std::get<std::string>(*parse_option_value(ValueType::kText, "-x,y")), "-x,y");
  EXPECT_EQ(parse_option_value(ValueType::kText, "\xFF").error(), "invalid UTF-8 was detected");
  // Paths are kept as typed, leading space and trailing slash included; only the empty path is
  // refused.
  EXPECT_EQ(std::get<std::filesystem::path>(*parse_option_value(ValueType::kPath, " frames/")),
            std::filesystem::path(" frames/"));
  EXPECT_EQ(parse_option_value(ValueType::kPath, "").error(), "the path must not be empty");
  // A path is taken as typed, also when it is not UTF-8.
  EXPECT_EQ(std::get<std::filesystem::path>(*parse_option_value(ValueType::kPath, "\xFF")),
            std::filesystem::path("\xFF"));
  // Numeric types go through the parsers above, so the same plus and minus rules apply.
  EXPECT_EQ(std::get<std::uint64_t>(*parse_option_value(ValueType::kUnsigned64, "+7")), 7u);
  EXPECT_EQ(std::get<std::int32_t>(*parse_option_value(ValueType::kSigned32, "-5")), -5);
}

}  // namespace
}  // namespace console
