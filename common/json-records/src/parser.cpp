// The one-pass JSON reader: tokens, strings, numbers, free values and skipped values.
// Records and lists are in record_reading.cpp.
#include "json_records/parser.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "json_records/writer.hpp"
#include "key_order.hpp"
#include "scan.hpp"

namespace jsonrec {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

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

// Elements an array gathers on the shared stack before it takes a vector of its own.
constexpr std::size_t kGatheredPerLevel = 32;

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// The found text of a string in a type mismatch: quoted, with \" \\ \t \r \n and other
// control characters as \u{..}; everything else as it is.
std::string quote_found_string(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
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

struct Parser::Number {
  enum class Kind { unsigned_integer, signed_integer, floating } kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  Value to_value() const {
    switch (kind) {
      case Kind::unsigned_integer: return Value(u);
      case Kind::signed_integer: return Value(i);
      case Kind::floating: break;
    }
    return Value(f);
  }

  std::string found_text() const {
    switch (kind) {
      case Kind::unsigned_integer: return "integer `" + std::to_string(u) + "`";
      case Kind::signed_integer: return "integer `" + std::to_string(i) + "`";
      case Kind::floating: break;
    }
    return "floating point `" + format_double(f) + "`";
  }
};

// ---- errors -----------------------------------------------------------------------------------

bool Parser::fail(std::string message, std::size_t point) {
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
  e.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_feed = before.rfind('\n');
  e.column = last_feed == std::string_view::npos ? error_point_ : error_point_ - last_feed - 1;
  return e;
}

bool Parser::mismatch(std::string_view expected) {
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
  if (peek() == '-' || is_digit(peek())) {
    Number n;
    return parse_number(n) && fail_type(n.found_text(), expected, pos_);
  }
  return fail_at_char("expected value");
}

// ---- tokens -----------------------------------------------------------------------------------

void Parser::skip_white_space() {
  const std::size_t size = text_.size();
  while (pos_ < size) {
    const char c = text_[pos_];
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

bool Parser::enter() {
  if (depth_ + 1 >= kNestingBudget) return fail_at_char("recursion limit exceeded");
  ++depth_;
  ++pos_;
  return true;
}

bool Parser::parse_ident(std::string_view word) {
  for (char expected : word) {
    if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a value");
    if (text_[pos_] != expected) return fail_at_char("expected ident");
    ++pos_;
  }
  return true;
}

bool Parser::finish() {
  if (failed_) return false;
  skip_white_space();
  if (pos_ < text_.size()) return fail_at_char("trailing characters");
  return true;
}

// ---- strings ----------------------------------------------------------------------------------

bool Parser::parse_hex4(std::uint16_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
    const int digit = hex_value(static_cast<unsigned char>(text_[pos_]));
    if (digit < 0) return fail_at_char("invalid escape");
    out = static_cast<std::uint16_t>(out * 16 + digit);
    ++pos_;
  }
  return true;
}

bool Parser::parse_escape(std::string* out) {
  if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
  const char c = text_[pos_];
  char decoded;
  switch (c) {
    case '"': decoded = '"'; break;
    case '\\': decoded = '\\'; break;
    case '/': decoded = '/'; break;
    case 'b': decoded = '\b'; break;
    case 'f': decoded = '\f'; break;
    case 'n': decoded = '\n'; break;
    case 'r': decoded = '\r'; break;
    case 't': decoded = '\t'; break;
    case 'u': {
      ++pos_;
      std::uint16_t unit;
      if (!parse_hex4(unit)) return false;
      if (out == nullptr) return true;  // skipped strings take any four hex digits
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return fail("lone leading surrogate in hex escape", pos_);
      }
      if (unit < 0xD800 || unit > 0xDBFF) {
        append_utf8(*out, unit);
        return true;
      }
      for (char expected : {'\\', 'u'}) {
        if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
        if (text_[pos_] != expected) return fail_at_char("unexpected end of hex escape");
        ++pos_;
      }
      std::uint16_t low;
      if (!parse_hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", pos_);
      append_utf8(*out, 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                            (static_cast<std::uint32_t>(low) - 0xDC00));
      return true;
    }
    default:
      return fail_at_char("invalid escape");
  }
  ++pos_;
  if (out != nullptr) out->push_back(decoded);
  return true;
}

bool Parser::parse_string(std::string& out) {
  ++pos_;  // the opening quote
  const char* const data = text_.data();
  const char* const end = data + text_.size();
  // The common string, plain ASCII up to its closing quote, is taken in one piece.
  {
    const char* run = data + pos_;
    const char* special = detail::find_string_special(run, end);
    if (special != end && *special == '"' && detail::is_ascii(run, special)) {
      out.append(run, static_cast<std::size_t>(special - run));
      pos_ = static_cast<std::size_t>(special - data) + 1;
      return true;
    }
  }
  bool valid_utf8 = true;
  for (;;) {
    const char* run = data + pos_;
    const char* special = detail::find_string_special(run, end);
    if (valid_utf8 && !detail::is_valid_utf8(run, special)) valid_utf8 = false;
    out.append(run, static_cast<std::size_t>(special - run));
    pos_ = static_cast<std::size_t>(special - data);
    if (special == end) return fail_at_end("EOF while parsing a string");
    if (*special == '"') {
      ++pos_;
      if (!valid_utf8) return fail("invalid unicode code point", pos_);
      return true;
    }
    if (*special != '\\') {
      return fail_at_char("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++pos_;
    if (!parse_escape(&out)) return false;
  }
}

bool Parser::skip_string() {
  ++pos_;
  const char* const data = text_.data();
  const char* const end = data + text_.size();
  for (;;) {
    const char* special = detail::find_string_special(data + pos_, end);
    pos_ = static_cast<std::size_t>(special - data);
    if (special == end) return fail_at_end("EOF while parsing a string");
    if (*special == '"') {
      ++pos_;
      return true;
    }
    if (*special != '\\') {
      return fail_at_char("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++pos_;
    if (!parse_escape(nullptr)) return false;
  }
}

// ---- numbers ----------------------------------------------------------------------------------

namespace {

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

}  // namespace

bool Parser::parse_number(Number& out) {
  const char* const data = text_.data();
  const char* const end = data + text_.size();
  const char* const start = data + pos_;
  const char* p = start;
  const bool negative = *p == '-';
  if (negative) ++p;
  const auto at = [&](const char* q) { return q < end ? static_cast<unsigned char>(*q) : -1; };
  const auto fail_here = [&](const char* q) {
    pos_ = static_cast<std::size_t>(q - data);
    return q < end ? fail_at_char("invalid number") : fail_at_end("EOF while parsing a value");
  };
  const char* const integer_start = p;
  if (at(p) == '0') {
    ++p;
    if (is_digit(at(p))) return fail_here(p);
  } else if (is_digit(at(p))) {
    p = skip_digits(p, end);
  } else {
    return fail_here(p);
  }
  const char* const integer_end = p;
  std::int64_t fraction_digits = 0;
  if (at(p) == '.') {
    ++p;
    if (!is_digit(at(p))) return fail_here(p);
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
    if (!is_digit(at(p))) return fail_here(p);
    for (; is_digit(at(p)); ++p) {
      if (exponent < kExponentClamp) exponent = exponent * 10 + (*p - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  pos_ = static_cast<std::size_t>(p - data);

  // Integers are held exactly when they fit; -0 and everything beyond falls through to double.
  if (p == integer_end && integer_end - integer_start <= 20) {
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (const char* q = integer_start; q < integer_end; ++q) {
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
  }
  out.kind = Number::Kind::floating;
  const std::string_view digits(integer_start, static_cast<std::size_t>(digits_end - integer_start));
  if (read_short_decimal(digits, exponent - fraction_digits, out.f)) {
    if (negative) out.f = -out.f;
    return true;
  }
  const auto [parsed_end, ec] = std::from_chars(start, p, out.f);
  (void)parsed_end;  // every JSON number is a whole from_chars number
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow alike; only overflow is an error.
    if (overflows(std::string_view(start, static_cast<std::size_t>(p - start)))) {
      return fail("number out of range", pos_);
    }
    out.f = negative ? -0.0 : 0.0;
  }
  return true;
}

// ---- field kinds ------------------------------------------------------------------------------

bool Parser::read_string(std::string& out) {
  skip_white_space();
  if (peek() != '"') return mismatch("a string");
  return parse_string(out);
}

bool Parser::read_optional_string(std::optional<std::string>& out) {
  skip_white_space();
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

// ---- free values ------------------------------------------------------------------------------

bool Parser::read_value(Value& out) {
  skip_white_space();
  const int c = peek();
  switch (c) {
    case -1:
      return fail_at_end("EOF while parsing a value");
    case 'n':
      out.data.emplace<std::nullptr_t>();
      return parse_ident("null");
    case 't':
      out.data.emplace<bool>(true);
      return parse_ident("true");
    case 'f':
      out.data.emplace<bool>(false);
      return parse_ident("false");
    case '"':
      return parse_string(out.data.emplace<std::string>());
    case '[':
      return read_array_value(out);
    case '{':
      return read_object_value(out);
    default:
      break;
  }
  if (c == '-' || is_digit(c)) {
    Number n;
    if (!parse_number(n)) return false;
    switch (n.kind) {
      case Number::Kind::unsigned_integer: out.data.emplace<std::uint64_t>(n.u); break;
      case Number::Kind::signed_integer: out.data.emplace<std::int64_t>(n.i); break;
      case Number::Kind::floating: out.data.emplace<double>(n.f); break;
    }
    return true;
  }
  return fail_at_char("expected value");
}

// The first elements and members of each array and object are gathered on stacks shared by every
// level and moved into a container of the exact size at the closing bracket: one allocation for
// a small one. A long one moves to a vector of its own and grows there, so the stacks stay small.
bool Parser::read_array_value(Value& out) {
  if (!begin_list()) return false;
  const std::size_t base = element_stack_.size();
  const auto gathered = [&] { return element_stack_.begin() + static_cast<std::ptrdiff_t>(base); };
  Array long_form;
  bool is_long = false;
  bool more = false;
  while (next_element(more) && more) {
    if (is_long) {
      long_form.emplace_back();
      if (!read_value(long_form.back())) return false;
      continue;
    }
    Value element;  // not read in place: nested values grow the stack under it
    if (!read_value(element)) return false;
    element_stack_.push_back(std::move(element));
    if (element_stack_.size() - base == kGatheredPerLevel) {
      is_long = true;
      long_form.reserve(4 * kGatheredPerLevel);
      long_form.assign(std::make_move_iterator(gathered()),
                       std::make_move_iterator(element_stack_.end()));
      element_stack_.erase(gathered(), element_stack_.end());
    }
  }
  if (failed_ || !end_list()) return false;
  if (is_long) {
    out.data.emplace<Array>(std::move(long_form));
    return true;
  }
  out.data.emplace<Array>(std::make_move_iterator(gathered()),
                          std::make_move_iterator(element_stack_.end()));
  element_stack_.erase(gathered(), element_stack_.end());
  return true;
}

bool Parser::read_object_value(Value& out) {
  if (!enter()) return false;
  const std::size_t base = member_stack_.size();
  const auto gathered = [&] { return member_stack_.begin() + static_cast<std::ptrdiff_t>(base); };
  Object long_form;
  bool is_long = false;
  bool ascending = true;  // every key so far above the one before: already in held order
  bool more = false;
  for (bool first = true; next_member(first, more) && more; first = false) {
    std::string key;
    if (!parse_string(key) || !expect_colon()) return false;
    const std::string* last_key = is_long                        ? &long_form.back().first
                                  : member_stack_.size() > base ? &member_stack_.back().first
                                                                : nullptr;
    if (ascending && last_key != nullptr && !(*last_key < key)) ascending = false;
    if (is_long) {
      long_form.emplace_back(std::move(key), Value());
      if (!read_value(long_form.back().second)) return false;
      continue;
    }
    Value member;  // not read in place: nested objects grow the stack under it
    if (!read_value(member)) return false;
    member_stack_.emplace_back(std::move(key), std::move(member));
    if (member_stack_.size() - base == kGatheredPerLevel) {
      is_long = true;
      long_form.reserve(4 * kGatheredPerLevel);
      long_form.assign(std::make_move_iterator(gathered()),
                       std::make_move_iterator(member_stack_.end()));
      member_stack_.erase(gathered(), member_stack_.end());
    }
  }
  if (failed_) return false;
  ++pos_;
  leave();
  if (is_long) {
    Object& members = out.data.emplace<Object>(std::move(long_form));
    if (!ascending) sort_members(members);
    return true;
  }
  const auto count = static_cast<std::size_t>(member_stack_.end() - gathered());
  if (ascending) {
    out.data.emplace<Object>(std::make_move_iterator(gathered()),
                             std::make_move_iterator(member_stack_.end()));
  } else {
    out.data.emplace<Object>(detail::take_in_key_order(&*gathered(), count));
  }
  member_stack_.erase(gathered(), member_stack_.end());
  return true;
}

bool Parser::next_member(bool first, bool& more) {
  more = false;
  skip_white_space();
  int c = peek();
  if (!first && c == ',') {
    ++pos_;
    skip_white_space();
    c = peek();
    if (c == '}') return fail_at_char("trailing comma");
    if (c < 0) return fail_at_end("EOF while parsing a value");
  } else if (c == '}') {
    return true;
  } else if (c < 0) {
    return fail_at_end("EOF while parsing an object");
  } else if (!first) {
    return fail_at_char("expected `,` or `}`");
  }
  if (c != '"') return fail_at_char("key must be a string");
  more = true;
  return true;
}

bool Parser::expect_colon() {
  skip_white_space();
  if (peek() < 0) return fail_at_end("EOF while parsing an object");
  if (peek() != ':') return fail_at_char("expected `:`");
  ++pos_;
  return true;
}

// An explicit stack instead of recursion: a skipped value has no nesting limit, and a deep one
// must not exhaust the call stack.
bool Parser::skip_value() {
  std::vector<char> open;  // the opening bracket of every container entered
  for (;;) {
    skip_white_space();
    const int c = peek();
    bool first = false;  // no element or member read yet in the innermost container
    switch (c) {
      case -1: return fail_at_end("EOF while parsing a value");
      case 'n': if (!parse_ident("null")) return false; break;
      case 't': if (!parse_ident("true")) return false; break;
      case 'f': if (!parse_ident("false")) return false; break;
      case '"': if (!skip_string()) return false; break;
      case '[':
      case '{':
        ++pos_;
        open.push_back(static_cast<char>(c));
        first = true;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return fail_at_char("expected value");
        Number n;
        if (!parse_number(n)) return false;
      }
    }
    // Close every container that ends here, up to the next value that is due.
    for (;;) {
      if (open.empty()) return true;
      bool more = false;
      if (open.back() == '[') {
        if (!next_list_item(first, more)) return false;
      } else if (!next_member(first, more) || (more && (!skip_string() || !expect_colon()))) {
        return false;
      }
      if (more) break;
      ++pos_;
      open.pop_back();
      first = false;
    }
  }
}

}  // namespace jsonrec
