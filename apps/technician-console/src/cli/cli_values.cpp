// Turning the text of an option into its typed value.
#include "cli/cli_values.hpp"

#include <limits>
#include <optional>

#include <json_records/utf8.hpp>

namespace console {
namespace {

constexpr std::string_view kEmptyNumber = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";

// Digits only, at least one; the value saturates to nullopt beyond the 64-bit range.
tl::expected<std::optional<std::uint64_t>, std::string> parse_digits(std::string_view digits) {
  // An empty digit run, such as "+" or "-" once its sign is removed, is reported as an invalid
  // digit rather than an empty number.
  if (digits.empty()) return tl::make_unexpected(std::string(kInvalidDigit));
  // nullopt marks overflow and stays nullopt for the remaining digits. The scan still continues,
  // so a later non-digit reports kInvalidDigit instead of kTooLarge.
  std::optional<std::uint64_t> value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : digits) {
    if (c < '0' || c > '9') return tl::make_unexpected(std::string(kInvalidDigit));
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Accepts the digit only if value * 10 + digit <= kMax. For value 1844674407370955161, digit 5
    // passes because (kMax - 5) / 10 is 1844674407370955161, and digit 6 fails because (kMax - 6)
    // / 10 is 1844674407370955160.
    if (value && *value <= (kMax - digit) / 10) {
      value = *value * 10 + digit;
    } else {
      value.reset();
    }
  }
  return value;
}

}  // namespace

tl::expected<std::uint64_t, std::string> parse_unsigned64(std::string_view text) {
  if (text.empty()) return tl::make_unexpected(std::string(kEmptyNumber));
  // Only '+' is stripped; a leading '-' reaches parse_digits and fails as an invalid digit.
  if (text.front() == '+') text.remove_prefix(1);
  auto value = parse_digits(text);
  if (!value) return tl::make_unexpected(value.error());
  if (!*value) return tl::make_unexpected(std::string(kTooLarge));
  return **value;
}

tl::expected<std::int32_t, std::string> parse_signed32(std::string_view text) {
  if (text.empty()) return tl::make_unexpected(std::string(kEmptyNumber));
  const bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  auto magnitude = parse_digits(text);
  if (!magnitude) return tl::make_unexpected(magnitude.error());
  // 2^63 - 1, the largest magnitude a positive int64 can hold.
  constexpr auto kMaxMagnitude = std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::int64_t value = 0;
  if (negative) {
    // Negative magnitudes up to 2^63 pass this stage; anything larger, or an overflowed run, is
    // too small.
    if (!*magnitude || **magnitude > kMaxMagnitude + 1) {
      return tl::make_unexpected(std::string(kTooSmall));
    }
    // Negating in unsigned arithmetic keeps -2^63 representable.
    value = static_cast<std::int64_t>(std::uint64_t{0} - **magnitude);
  } else {
    if (!*magnitude || **magnitude > kMaxMagnitude) {
      return tl::make_unexpected(std::string(kTooLarge));
    }
    value = static_cast<std::int64_t>(**magnitude);
  }
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The 64-bit value is then held to the int32 range, so "-2147483649" yields "-2147483649 is not
  // in -2147483648..=2147483647" rather than kTooSmall.
  if (value < kMin || value > kMax) {
    return tl::make_unexpected(std::to_string(value) + " is not in " + std::to_string(kMin) +
                               "..=" + std::to_string(kMax));
  }
  return static_cast<std::int32_t>(value);
}

std::string printable_text(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = jsonrec::utf8_sequence_length(text);
    // A length of zero marks an ill-formed start. One byte is dropped and the UTF-8 bytes of
    // U+FFFD are written, so each bad byte becomes one replacement character.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      out += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return out;
}

tl::expected<OptionValue, std::string> parse_option_value(ValueType type, std::string_view text) {
  switch (type) {
    case ValueType::kText:
      // Text is checked but not repaired, and the empty text passes.
      if (!jsonrec::is_valid_utf8(text))
        return tl::make_unexpected(std::string("invalid UTF-8 was detected"));
      return OptionValue{std::string(text)};
    case ValueType::kPath:
      if (text.empty()) return tl::make_unexpected(std::string("the path must not be empty"));
      return OptionValue{std::filesystem::path(std::string(text))};
    case ValueType::kUnsigned64:
      // map wraps the parsed number in the matching OptionValue alternative; an error string
      // passes through unchanged.
      return parse_unsigned64(text).map([](std::uint64_t v) { return OptionValue{v}; });
    case ValueType::kSigned32:
      return parse_signed32(text).map([](std::int32_t v) { return OptionValue{v}; });
  }
  // Reached only for a value outside the enumerators.
  return tl::make_unexpected(std::string("unknown value type"));
}

}  // namespace console
