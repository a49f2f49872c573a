// The one-pass JSON reader: errors, tokens, numbers and the scalar field kinds. Strings are in
// string_reading.cpp, free values in free_value_reading.cpp, records and lists in
// record_reading.cpp.
#include "json_records/parser.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "number_reading.hpp"
#include "scan.hpp"

namespace jsonrec {

namespace {

// The found text of a string in a type mismatch: quoted, with \" \\ \t \r \n and other
// control characters as \u{..}; everything else as it is.
std::string quote_found_string(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
          out += "}";
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace

using detail::is_digit;
using detail::Number;

// ---- errors -----------------------------------------------------------------------------------

bool Parser::fail(std::string message, std::size_t point) {
  // Only the first failure is kept. A later call while failed_ is set changes nothing, so the
  // first error recorded is the one reported. The point is clamped to the text's size. False is
  // returned so that callers can write return fail(...).
  if (!failed_) {
    failed_ = true;
    message_ = std::move(message);
    error_point_ = std::min(point, text_.size());
  }
  return false;
}

bool Parser::fail_type(const std::string& found, std::string_view expected, std::size_t point) {
  return fail("invalid type: " + found + ", expected " + std::string(expected), point);
}

ReadError Parser::error() const {
  ReadError e;
  e.message = message_;
  const std::string_view before = text_.substr(0, error_point_);
  // The line is one plus the newlines before the error point. The column counts the bytes after
  // the last newline, starting from zero. For text "a\nbc" and point 3 there is one newline, so
  // the line is 2, last_feed is 1 and the column is 3 - 1 - 1 = 1.
  e.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_feed = before.rfind('\n');
  e.column = last_feed == std::string_view::npos ? error_point_ : error_point_ - last_feed - 1;
  return e;
}

bool Parser::mismatch(std::string_view expected) {
  // The value found is read in full before the type error is raised, so the error point lies just
  // past it; for '[' and '{' it lies at the bracket. A syntax error inside the value is recorded
  // first, and the && chain then keeps it.
  switch (peek()) {
    case -1:
      return fail_at_end("EOF while parsing a value");
    case 'n':
      return parse_ident("null") && fail_type("null", expected, pos_);
    case 't':
      return parse_ident("true") && fail_type("boolean `true`", expected, pos_);
    case 'f':
      return parse_ident("false") && fail_type("boolean `false`", expected, pos_);
    case '"': {
      std::string s;
      return parse_string(s) && fail_type("string " + quote_found_string(s), expected, pos_);
    }
    case '[':
      return fail_type("sequence", expected, pos_);
    case '{':
      return fail_type("map", expected, pos_);
    default:
      break;
  }
  // Numbers are named by their held form, so 1e2 is reported as floating point, not as an integer.
  if (peek() == '-' || is_digit(peek())) {
    Number n;
    return parse_number(n) && fail_type(n.found_text(), expected, pos_);
  }
  return fail_at_char("expected value");
}

// ---- tokens -----------------------------------------------------------------------------------

void Parser::skip_white_space_run() {
  const std::size_t start = pos_;
  skip_blanks();
  // White space is the one thing the compact text leaves out wherever it stands.
  if (compact_ != nullptr && pos_ != start) {
    copy_to_compact(start);
    copied_until_ = pos_;
  }
}

void Parser::skip_blanks() {
  const std::size_t size = text_.size();
  while (pos_ < size) {
    const char c = text_[pos_];
    // A full word is compared with eight blanks, kOnes * ' '. Any other word, or fewer than eight
    // bytes left, falls back to one byte per step, so a blank followed by a tab still advances by
    // one.
    if (c == ' ' && size - pos_ >= 8) {
      // Pretty text indents with runs of blanks: take them eight at a time.
      std::uint64_t word;
      std::memcpy(&word, text_.data() + pos_, 8);
      if (word == detail::kOnes * ' ') {
        pos_ += 8;
        continue;
      }
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      return;
    }
    ++pos_;
  }
}

// Fails at the first byte that differs, with the error point and pos_ on that byte.
bool Parser::parse_ident(std::string_view word) {
  for (char expected : word) {
    if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a value");
    if (text_[pos_] != expected) return fail_at_char("expected ident");
    ++pos_;
  }
  return true;
}

bool Parser::finish() {
  // A failure already recorded is kept as it is; otherwise only white space may follow the value.
  if (failed_) return false;
  skip_white_space();
  if (pos_ < text_.size()) return fail_at_char("trailing characters");
  return true;
}

// ---- numbers ----------------------------------------------------------------------------------

bool Parser::parse_number(Number& out) {
  const char* const data = text_.data();
  const char* const end = data + text_.size();
  const detail::NumberRead read = detail::read_number(data + pos_, end, out);
  // pos_ takes the stop in every case: past the number on success or overflow, and on the
  // offending byte when the number is malformed.
  pos_ = static_cast<std::size_t>(read.stop - data);
  switch (read.error) {
    case detail::NumberError::none:
      return true;
    case detail::NumberError::out_of_range:
      return fail("number out of range", pos_);
    case detail::NumberError::malformed:
      break;
  }
  // A number cut off by the end of the text, such as "1." or "-", reports EOF rather than an
  // invalid character.
  return read.stop < end ? fail_at_char("invalid number")
                         : fail_at_end("EOF while parsing a value");
}

// ---- field kinds ------------------------------------------------------------------------------

bool Parser::read_string(std::string& out) {
  skip_white_space();
  if (peek() != '"') return mismatch("a string");
  return parse_string(out);
}

bool Parser::read_optional_string(std::optional<std::string>& out) {
  skip_white_space();
  // Any word starting with 'n' is taken for null, so "nope" fails as expected ident at its 'o'.
  if (peek() == 'n') {
    out.reset();
    return parse_ident("null");
  }
  std::string text;
  if (!read_string(text)) return false;
  out = std::move(text);
  return true;
}

bool Parser::read_u64(std::uint64_t& out) {
  skip_white_space();
  if (peek() != '-' && !is_digit(peek())) return mismatch("u64");
  Number n;
  if (!parse_number(n)) return false;
  // A negative integer has the right type but the wrong value: "-1" gives invalid value: integer
  // `-1`, expected u64. "1.5" falls through to invalid type instead.
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      out = n.u;
      return true;
    case Number::Kind::signed_integer:
      return fail("invalid value: " + n.found_text() + ", expected u64", pos_);
    case Number::Kind::floating:
      break;
  }
  return fail_type(n.found_text(), "u64", pos_);
}

bool Parser::read_i32(std::int32_t& out) {
  skip_white_space();
  if (peek() != '-' && !is_digit(peek())) return mismatch("i32");
  Number n;
  if (!parse_number(n)) return false;
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  switch (n.kind) {
    // Non-negative integers are held unsigned and signed ones are negative, so each case checks
    // only one bound. 3000000000 breaks to invalid value; -5 passes.
    case Number::Kind::unsigned_integer:
      if (n.u > static_cast<std::uint64_t>(kMax)) break;
      out = static_cast<std::int32_t>(n.u);
      return true;
    case Number::Kind::signed_integer:
      if (n.i < kMin) break;
      out = static_cast<std::int32_t>(n.i);
      return true;
    case Number::Kind::floating:
      return fail_type(n.found_text(), "i32", pos_);
  }
  return fail("invalid value: " + n.found_text() + ", expected i32", pos_);
}

bool Parser::read_bool(bool& out) {
  skip_white_space();
  if (peek() == 't') {
    out = true;
    return parse_ident("true");
  }
  if (peek() == 'f') {
    out = false;
    return parse_ident("false");
  }
  return mismatch("a boolean");
}

}  // namespace jsonrec
