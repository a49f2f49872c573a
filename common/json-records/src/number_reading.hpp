// Reading JSON numbers: their syntax, and their held form as an integer or the nearest double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json_records/value.hpp"

namespace jsonrec::detail {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// A number as held: an integer when it was written as one and fits, else the nearest double.
struct Number {
  enum class Kind { unsigned_integer, signed_integer, floating } kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  Value to_value() const;
  // "integer `{}`" or "floating point `{}`", as a type mismatch names the number.
  std::string found_text() const;
};

enum class NumberError { none, malformed, out_of_range };

struct NumberRead {
  NumberError error;
  const char* stop;  // see read_number
};

// Reads the JSON number that starts at `start` (a '-' or a digit) and ends at `end` at the
// latest. none: `out` holds it and `stop` is just past it. malformed: `stop` is the offending
// character, or `end` when the text ends inside the number. out_of_range: too large in magnitude
// for a double (a number too small for one reads as zero or the subnormal); `stop` is just past
// it.
[[nodiscard]] NumberRead read_number(const char* start, const char* end, Number& out);

// Whether the well-formed JSON number `text` (not an integer held as one) is already in the
// floating-point writing form. Only plain notation with at most 15 significant digits, no
// trailing zero after the point (but the one of "1.0") and a decimal exponent within -5..15 is
// taken: those digits are then the shortest that read back as its double, since two decimals of
// at most 15 significant digits never read as the same normal double.
bool is_written_double(std::string_view text);

// Just past the number at `start` when its compact written form is its text as it stands (an
// integer of up to 18 digits but -0, or a decimal such as is_written_double takes); nullptr when
// it is not, or is no well-formed number: then only a full reading tells its form or its error.
const char* skip_kept_number(const char* start, const char* end);

}  // namespace jsonrec::detail
