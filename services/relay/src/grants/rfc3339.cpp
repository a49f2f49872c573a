// Strict reading of RFC 3339 date-times, the form of grant expiry times.
#include "grants/rfc3339.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace relay {
namespace {

// The three bytes matched as the U+2212 offset sign; read_offset advances past all of them at
// once, by this view's size.
constexpr std::string_view kUnicodeMinusSign = "\xE2\x88\x92";

// Shared read position for every reader below. A reader that fails may leave pos partly advanced,
// but parse_rfc3339 then returns nothing, so that never matters.
struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly `count` ASCII digits, read as a decimal number.
bool read_digits(Cursor& cursor, int count, int& out) {
  // Digits accumulate left to right: "07" gives 0, then 7. At most four digits are read, so 9999
  // is the largest value and int cannot overflow.
  out = 0;
  for (int i = 0; i < count; ++i) {
    if (cursor.pos >= cursor.text.size() || !is_digit(cursor.text[cursor.pos])) return false;
    out = out * 10 + (cursor.text[cursor.pos++] - '0');
  }
  return true;
}

// One character out of `choices`.
bool read_one_of(Cursor& cursor, std::string_view choices) {
  if (cursor.pos >= cursor.text.size()) return false;
  if (choices.find(cursor.text[cursor.pos]) == std::string_view::npos) return false;
  ++cursor.pos;
  return true;
}

// The range is checked after the fixed-width read, so month "13" reads as 13 and fails against
// high 12.
bool read_number_in(Cursor& cursor, int count, int low, int high, int& out) {
  return read_digits(cursor, count, out) && out >= low && out <= high;
}

// YYYY-MM-DD naming a day that exists, as days since 1970-01-01.
bool read_date(Cursor& cursor, std::int64_t& days) {
  int year = 0, month = 0, day = 0;
  if (!read_digits(cursor, 4, year) || !read_one_of(cursor, "-") ||
      !read_number_in(cursor, 2, 1, 12, month) || !read_one_of(cursor, "-") ||
      !read_number_in(cursor, 2, 1, 31, day)) {
    return false;
  }
  // The 1-31 check alone lets 2023-02-31 through; ok() rejects days past the month's length, and
  // accepts 2024-02-29 but not 2023-02-29.
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return false;
  // Counted from 1970-01-01, so 1970-01-02 gives 1. The count is negative for earlier years,
  // including year 0000, which four digits allow.
  days = std::chrono::sys_days{date}.time_since_epoch().count();
  return true;
}

// hh:mm:ss, the seconds up to 60.
bool read_time(Cursor& cursor, int& hour, int& minute, int& second) {
  // A second of 60 is accepted here and turned into a leap second by parse_rfc3339.
  return read_number_in(cursor, 2, 0, 23, hour) && read_one_of(cursor, ":") &&
         read_number_in(cursor, 2, 0, 59, minute) && read_one_of(cursor, ":") &&
         read_number_in(cursor, 2, 0, 60, second);
}

// An optional '.' and one or more digits; digits past the ninth are read and dropped.
bool read_fraction(Cursor& cursor, std::uint32_t& nanoseconds) {
  nanoseconds = 0;
  // With no '.', there is no fraction: zero nanoseconds, and success.
  if (!read_one_of(cursor, ".")) return true;
  const std::size_t first_digit = cursor.pos;
  // Each digit divides the scale before it is added, so the first digit weighs 100'000'000: ".5"
  // gives 500'000'000 and ".123" gives 123'000'000. After nine digits the scale is 1, and any
  // further digits are consumed without being added.
  std::uint32_t scale = kNanosecondsPerSecond;
  while (cursor.pos < cursor.text.size() && is_digit(cursor.text[cursor.pos])) {
    if (scale > 1) {
      scale /= 10;
      nanoseconds += static_cast<std::uint32_t>(cursor.text[cursor.pos] - '0') * scale;
    }
    ++cursor.pos;
  }
  // A '.' with no digit after it fails.
  return cursor.pos > first_digit;
}

// 'Z', 'z', or a sign and hh:mm, as seconds east of UTC.
bool read_offset(Cursor& cursor, std::int64_t& offset_seconds) {
  offset_seconds = 0;
  if (read_one_of(cursor, "Zz")) return true;
  int sign = 1;
  if (cursor.text.substr(cursor.pos).starts_with(kUnicodeMinusSign)) {
    cursor.pos += kUnicodeMinusSign.size();
    sign = -1;
  } else if (read_one_of(cursor, "+")) {
    sign = 1;
  } else if (read_one_of(cursor, "-")) {
    sign = -1;
  } else {
    return false;
  }
  int hours = 0, minutes = 0;
  if (!read_number_in(cursor, 2, 0, 23, hours) || !read_one_of(cursor, ":") ||
      !read_number_in(cursor, 2, 0, 59, minutes)) {
    return false;
  }
  // "+05:30" gives 19800. parse_rfc3339 subtracts this, so 12:00+05:30 becomes 06:30 UTC.
  offset_seconds = sign * (hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

std::optional<UtcInstant> parse_rfc3339(std::string_view text) {
  Cursor cursor{text};
  std::int64_t days = 0, offset_seconds = 0;
  int hour = 0, minute = 0, second = 0;
  std::uint32_t fraction = 0;
  // The parts are read in a fixed order. The final position test rejects any text left after the
  // offset.
  if (!read_date(cursor, days) || !read_one_of(cursor, "Tt ") ||
      !read_time(cursor, hour, minute, second) || !read_fraction(cursor, fraction) ||
      !read_offset(cursor, offset_seconds) || cursor.pos != text.size()) {
    return std::nullopt;
  }
  // For 23:59:60.5Z the seconds stay those of 23:59:59 and the nanoseconds become 1'500'000'000.
  // That instant orders after 23:59:59.999999999 and before the next minute.
  const bool leap_second = second == 60;
  const std::int64_t local_seconds =
      days * 86400 + hour * 3600 + minute * 60 + (leap_second ? 59 : second);
  return UtcInstant{local_seconds - offset_seconds,
                    fraction + (leap_second ? kNanosecondsPerSecond : 0)};
}

}  // namespace relay
