// Reading JSON numbers: their syntax, and their held form as an integer or the nearest double.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace jsonrec::detail
