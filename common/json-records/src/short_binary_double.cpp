// Writing the doubles whose exact decimal value is short: whole numbers and short binary
// fractions, such as coordinates in sixty-fourths or weights in eighths.
#include "short_binary_double.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace jsonrec::detail {

namespace {

constexpr int kMostHalvings = 10;
constexpr int kMostDigits = 15;  // significant digits that always read back apart
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53

}  // namespace

char* write_short_binary_double(char* out, double d) {
  const double magnitude = std::fabs(d);
  if (magnitude != 0 && magnitude < 1e-4) return nullptr;  // also keeps clear of subnormals
  // Most numbers with more digits fail this at once, before the search below.
  constexpr double kMostScaled = 1 << kMostHalvings;
  if (magnitude * kMostScaled != std::floor(magnitude * kMostScaled)) return nullptr;
  // The least k for which d * 2^k is whole: d is then m / 2^k = m * 5^k / 10^k exactly.
  int halvings = 0;
  double scaled = magnitude;
  while (scaled != std::floor(scaled)) {
    if (++halvings > kMostHalvings) return nullptr;
    scaled *= 2;
  }
  if (scaled >= kExactIntegers) return nullptr;
  std::uint64_t digits_value = static_cast<std::uint64_t>(scaled);
  for (int i = 0; i < halvings; ++i) {
    if (__builtin_mul_overflow(digits_value, std::uint64_t{5}, &digits_value)) return nullptr;
  }
  char digits[24];
  const char* const digits_end = std::to_chars(digits, digits + sizeof digits, digits_value).ptr;
  const auto count = static_cast<int>(digits_end - digits);
  const int whole_digits = count - halvings;           // digits before the point; <= 0 below one
  if (whole_digits > kMostDigits + 1) return nullptr;  // plain notation ends at 10^16
  int significant = count;
  while (significant > 1 && digits[significant - 1] == '0') --significant;
  if (significant > kMostDigits) return nullptr;
  if (std::signbit(d)) *out++ = '-';
  if (halvings == 0) {  // whole: its digits, then ".0"
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    out += count;
    *out++ = '.';
    *out++ = '0';
    return out;
  }
  if (whole_digits <= 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = whole_digits; i < 0; ++i) *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return out + count;
  }
  std::memcpy(out, digits, static_cast<std::size_t>(whole_digits));
  out += whole_digits;
  *out++ = '.';
  std::memcpy(out, digits + whole_digits, static_cast<std::size_t>(halvings));
  return out + halvings;
}

}  // namespace jsonrec::detail
