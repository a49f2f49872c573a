// Reading JSON numbers: integers held exactly when they fit, everything else as the nearest double.
#include "number_reading.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "json_records/writer.hpp"

namespace jsonrec::detail {

namespace {

// Beyond this, a decimal exponent's size no longer changes whether a double overflows.
constexpr std::int64_t kExponentClamp = std::int64_t{1} << 40;

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The end of the run of ASCII digits that starts at p, eight bytes at a time where it can.
const char* skip_digits(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // Every byte is 0x30..0x39: its high nibble is 3, and adding 6 does not carry out of it.
    if ((word & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL ||
        ((word + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL) {
      break;
    }
    p += 8;
  }
  while (p < end && is_digit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The nearest double of a number with few digits and a small exponent, when one multiplication
// or division of two exact doubles gives it: `digits` are the number's digits with any '.'
// among them, `exponent` the power of ten of the last digit. False when that does not apply.
bool read_short_decimal(std::string_view digits, std::int64_t exponent, double& out) {
  // Up to 19 digits cannot overflow the mantissa; a '.' may make a 20th character.
  if (digits.size() > 20 || exponent < -22 || exponent > 22) return false;
  if (digits.size() == 20 && digits.find('.') == std::string_view::npos) return false;
  std::uint64_t mantissa = 0;
  for (char c : digits) {
    if (c != '.') mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (mantissa > (std::uint64_t{1} << 53)) return false;
  const auto m = static_cast<double>(mantissa);
  out = exponent < 0 ? m / kExactPowersOfTen[-exponent] : m * kExactPowersOfTen[exponent];
  return true;
}

// Whether a well-formed JSON number whose double is out of range is at least one in magnitude
// (it overflowed) rather than below it (it underflowed to zero). Only the decimal exponent of its
// first nonzero digit matters; exponents too large for any double are clamped.
bool overflows(std::string_view number) {
  const char* p = number.data();
  const char* const end = p + number.size();
  if (*p == '-') ++p;
  const char* const integer_start = p;
  while (p < end && is_digit(*p)) ++p;
  std::int64_t lead;  // decimal exponent of the first nonzero digit, before the exponent part
  if (*integer_start != '0') {
    lead = (p - integer_start) - 1;
  } else {
    lead = 0;
    if (p < end && *p == '.') {
      ++p;
      while (p < end && *p == '0') ++p;
      lead = -(p - integer_start - 1);
    }
  }
  while (p < end && *p != 'e' && *p != 'E') ++p;
  std::int64_t exponent = 0;
  bool exponent_negative = false;
  if (p < end) {
    ++p;
    exponent_negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; p < end && exponent < kExponentClamp; ++p) exponent = exponent * 10 + (*p - '0');
  }
  return lead + (exponent_negative ? -exponent : exponent) >= 0;
}

// Holds the integer written with the digits [first, last) (after a '-' when `negative`) as an
// unsigned or signed integer; false when it fits neither, or is -0.
bool hold_integer(bool negative, const char* first, const char* last, Number& out) {
  if (last - first > 20) return false;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (const char* q = first; q < last; ++q) {
    overflow |= __builtin_mul_overflow(magnitude, std::uint64_t{10}, &magnitude);
    overflow |= __builtin_add_overflow(magnitude, static_cast<std::uint64_t>(*q - '0'), &magnitude);
  }
  constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
  if (!overflow && !negative) {
    out.kind = Number::Kind::unsigned_integer;
    out.u = magnitude;
    return true;
  }
  if (!overflow && negative && magnitude != 0 && magnitude <= kMostNegative) {
    out.kind = Number::Kind::signed_integer;
    out.i = static_cast<std::int64_t>(0 - magnitude);
    return true;
  }
  return false;
}

// Holds the nearest double of the well-formed `number`, whose `digits` (with any '.') have the
// power of ten `exponent` at their last digit. Underflow holds zero of the number's sign.
NumberError read_double(std::string_view number, std::string_view digits, std::int64_t exponent,
                        Number& out) {
  out.kind = Number::Kind::floating;
  const bool negative = number.front() == '-';
  if (read_short_decimal(digits, exponent, out.f)) {
    if (negative) out.f = -out.f;
    return NumberError::none;
  }
  const char* const end = number.data() + number.size();
  const auto [parsed_end, ec] = std::from_chars(number.data(), end, out.f);
  (void)parsed_end;  // every JSON number is a whole from_chars number
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow alike; only overflow is an error.
    if (overflows(number)) return NumberError::out_of_range;
    out.f = negative ? -0.0 : 0.0;
  }
  return NumberError::none;
}

}  // namespace

Value Number::to_value() const {
  switch (kind) {
    case Kind::unsigned_integer:
      return Value(u);
    case Kind::signed_integer:
      return Value(i);
    case Kind::floating:
      break;
  }
  return Value(f);
}

std::string Number::found_text() const {
  switch (kind) {
    case Kind::unsigned_integer:
      return "integer `" + std::to_string(u) + "`";
    case Kind::signed_integer:
      return "integer `" + std::to_string(i) + "`";
    case Kind::floating:
      break;
  }
  return "floating point `" + format_double(f) + "`";
}

bool is_written_double(std::string_view text) {
  if (text.front() == '-') text.remove_prefix(1);
  if (text.size() > 32) return false;  // more digits than a short number has
  // One pass over the digits, whole part and fraction as one run: the point's place, and the
  // first and last significant digit.
  std::size_t point = text.size();
  std::size_t first = text.size();
  std::size_t last = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      point = i;
      continue;
    }
    if (c < '0' || c > '9') return false;  // an exponent
    if (c != '0') {
      if (first == text.size()) first = digits;
      last = digits + 1;
    }
    ++digits;
  }
  if (point == text.size() || point > 16) return false;  // no point, or an exponent above 15
  const std::size_t fraction = text.size() - point - 1;
  if (fraction > 1 && text.back() == '0') return false;
  if (first == text.size()) return fraction == 1;               // 0.0
  if (point == 1 && text[0] == '0' && first > 5) return false;  // an exponent below -5
  return last - first <= 15;
}

const char* skip_kept_number(const char* start, const char* end) {
  const char* p = start;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const integer_start = p;
  if (p < end && *p == '0') {
    ++p;
  } else if (p < end && is_digit(*p)) {
    p = skip_digits(p, end);
  } else {
    return nullptr;
  }
  const char* const integer_end = p;
  if (p < end && *p == '.') {
    const char* const fraction_start = ++p;
    p = skip_digits(p, end);
    if (p == fraction_start) return nullptr;
  }
  // An exponent, or a digit after a leading zero, is left to the full reading.
  if (p < end && (*p == 'e' || *p == 'E' || is_digit(*p))) return nullptr;
  if (p == integer_end) {
    // Up to 18 digits always fit an integer; -0 is a double.
    const std::ptrdiff_t digits = integer_end - integer_start;
    if (digits > 18 || (negative && *integer_start == '0')) return nullptr;
    return p;
  }
  return is_written_double(std::string_view(start, static_cast<std::size_t>(p - start))) ? p
                                                                                         : nullptr;
}

NumberRead read_number(const char* start, const char* end, Number& out) {
  const char* p = start;
  const bool negative = *p == '-';
  if (negative) ++p;
  const auto at = [&](const char* q) { return q < end ? static_cast<unsigned char>(*q) : -1; };
  const char* const integer_start = p;
  if (at(p) == '0') {
    ++p;
    if (is_digit(at(p))) return {NumberError::malformed, p};
  } else if (is_digit(at(p))) {
    p = skip_digits(p, end);
  } else {
    return {NumberError::malformed, p};
  }
  const char* const integer_end = p;
  std::int64_t fraction_digits = 0;
  if (at(p) == '.') {
    ++p;
    if (!is_digit(at(p))) return {NumberError::malformed, p};
    const char* const fraction_start = p;
    p = skip_digits(p, end);
    fraction_digits = p - fraction_start;
  }
  const char* const digits_end = p;
  std::int64_t exponent = 0;
  if (at(p) == 'e' || at(p) == 'E') {
    ++p;
    const bool exponent_negative = at(p) == '-';
    if (at(p) == '+' || at(p) == '-') ++p;
    if (!is_digit(at(p))) return {NumberError::malformed, p};
    for (; is_digit(at(p)); ++p) {
      if (exponent < kExponentClamp) exponent = exponent * 10 + (*p - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }

  // Integers are held exactly when they fit; -0 and everything beyond is read as a double.
  if (p == integer_end && hold_integer(negative, integer_start, integer_end, out)) {
    return {NumberError::none, p};
  }
  const std::string_view digits(integer_start,
                                static_cast<std::size_t>(digits_end - integer_start));
  return {read_double(std::string_view(start, static_cast<std::size_t>(p - start)), digits,
                      exponent - fraction_digits, out),
          p};
}

}  // namespace jsonrec::detail
