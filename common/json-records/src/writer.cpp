// Writing JSON text: the two layouts, string escapes and free values.
#include "json_records/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <variant>

#include "json_records/parser.hpp"
#include "scan.hpp"
#include "short_binary_double.hpp"
#include "text_size.hpp"

namespace jsonrec {

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  append_escaped(out, text);
  out.push_back('"');
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // find_string_special yields the first byte that needs an escape, or end. Each run of plain
    // bytes before it is appended in one piece.
    const char* special = detail::find_string_special(p, end);
    out.append(p, static_cast<std::size_t>(special - p));
    if (special == end) break;
    const auto c = static_cast<unsigned char>(*special);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    p = special + 1;
  }
}

char* write_double(char* out, double d) {
  // The short writer's pointer is used whenever it is non-null. Only a null result falls through
  // to the to_chars path below.
  if (char* end = detail::write_short_binary_double(out, d)) return end;
  // to_chars gives the shortest digits as d.ddde±XX; they are re-laid from that text.
  char scientific[kMaxDoubleChars];
  const char* const scientific_end =
      std::to_chars(scientific, scientific + sizeof scientific, d, std::chars_format::scientific)
          .ptr;
  const char* p = scientific;
  if (*p == '-') *out++ = *p++;
  const char* const first_digit = p++;
  const char* rest = p;  // the digits after the first, if any
  if (*p == '.') {
    rest = ++p;
    while (*p != 'e') ++p;
  }
  const auto rest_count = static_cast<std::size_t>(p - rest);
  ++p;  // 'e'
  // to_chars always writes a sign after the 'e'. The digits that follow are turned back into a
  // number, so leading zeros in the exponent are dropped.
  const bool exponent_negative = *p++ == '-';
  int magnitude = 0;
  while (p < scientific_end) magnitude = magnitude * 10 + (*p++ - '0');
  const int exponent = exponent_negative ? -magnitude : magnitude;

  // Exponents outside -5..15 keep the scientific form with an explicit sign. For example, 0.000001
  // comes from to_chars as 1e-06, giving magnitude 6 and the text "1e-6".
  if (exponent < -5 || exponent > 15) {
    *out++ = *first_digit;
    if (rest_count > 0) {
      *out++ = '.';
      out = std::copy(rest, rest + rest_count, out);
    }
    *out++ = 'e';
    *out++ = exponent_negative ? '-' : '+';
    return std::to_chars(out, out + 4, magnitude).ptr;
  }
  // For exponents -1 to -5 the digits follow "0." and -exponent - 1 zeros. For example, 1.5e-03
  // gives two zeros and "0.0015".
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    *out++ = *first_digit;
    return std::copy(rest, rest + rest_count, out);
  }
  // Whole part: the first digit and `exponent` more, padded with zeros when the digits run out.
  const auto whole_rest = static_cast<std::size_t>(exponent);
  *out++ = *first_digit;
  // When every digit falls in the whole part, zeros fill the rest and ".0" is added, so the text
  // still reads back as a double. For example, 1e+03 becomes "1" + "000" + ".0" = "1000.0".
  if (rest_count <= whole_rest) {
    out = std::copy(rest, rest + rest_count, out);
    out = std::fill_n(out, whole_rest - rest_count, '0');
    *out++ = '.';
    *out++ = '0';
    return out;
  }
  // Otherwise the digits are split at the decimal point. For example, 1.2345e+02 puts two digits
  // after the first and gives "123.45".
  out = std::copy(rest, rest + whole_rest, out);
  *out++ = '.';
  return std::copy(rest + whole_rest, rest + rest_count, out);
}

std::string format_double(double d) {
  char buffer[kMaxDoubleChars];
  return std::string(buffer, write_double(buffer, d));
}

void Writer::new_line(std::size_t level) {
  out_.push_back('\n');
  out_.append(level * 2, ' ');
}

// A value that follows a key writes no separator, because key() has already counted the member and
// written the comma and colon.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At the top level, with no container open, nothing precedes a value.
  if (counts_.empty()) return;
  // The innermost container's count is bumped on every value, so the comma goes before all but its
  // first one.
  if (counts_.back()++ > 0) out_.push_back(',');
  if (layout_ == Layout::pretty) new_line(counts_.size());
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  // The new container's count starts at zero, so its first member gets no comma.
  counts_.push_back(0);
}

void Writer::close(char bracket) {
  const std::size_t written = counts_.back();
  counts_.pop_back();
  // In the pretty layout an empty container closes on the same line as "[]" or "{}". Otherwise the
  // closing bracket sits on its own line at the outer container's indentation.
  if (layout_ == Layout::pretty && written > 0) new_line(counts_.size());
  out_.push_back(bracket);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

char* Writer::compact_separator(char* out) {
  // The same bookkeeping as before_value, but the comma goes into the caller's buffer and no
  // newline is ever written.
  if (after_key_) {
    after_key_ = false;
  } else if (!counts_.empty() && counts_.back()++ > 0) {
    *out++ = ',';
  }
  return out;
}

void Writer::key(std::string_view key) {
  // The key counts as the member and sets after_key_, so the value that follows adds no separator.
  // counts_ must not be empty, which means an object must be open.
  const bool comma = counts_.back()++ > 0;
  after_key_ = true;
  // A short key with nothing to escape, the usual kind, goes out with its comma and colon in one
  // piece: per member, the calls around a key cost more than the key.
  constexpr std::size_t kShortKey = 48;
  const char* const key_end = key.data() + key.size();
  if (layout_ == Layout::compact && key.size() <= kShortKey &&
      detail::find_string_special(key.data(), key_end) == key_end) {
    // The piece holds at most 48 key bytes plus a comma, two quotes and a colon, which is 52 of
    // its 52 bytes.
    char piece[kShortKey + 4];
    char* p = piece;
    if (comma) *p++ = ',';
    *p++ = '"';
    p = std::copy(key.data(), key_end, p);
    *p++ = '"';
    *p++ = ':';
    out_.append(piece, static_cast<std::size_t>(p - piece));
    return;
  }
  if (comma) out_.push_back(',');
  if (layout_ == Layout::pretty) new_line(counts_.size());
  append_quoted(out_, key);
  out_ += layout_ == Layout::pretty ? ": " : ":";
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}

void Writer::u64(std::uint64_t n) {
  // 24 bytes covers 20 digits for the largest unsigned value, or a sign and 19 digits for a signed
  // one, with room to spare.
  char buffer[24];
  char* const start = separated(buffer);
  out_.append(buffer, static_cast<std::size_t>(std::to_chars(start, buffer + 24, n).ptr - buffer));
}

void Writer::i64(std::int64_t n) {
  char buffer[24];
  char* const start = separated(buffer);
  out_.append(buffer, static_cast<std::size_t>(std::to_chars(start, buffer + 24, n).ptr - buffer));
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::number(double d) {
  // NaN and the infinities have no JSON form, so they are written as null.
  if (!std::isfinite(d)) {
    null();
    return;
  }
  char buffer[kMaxDoubleChars + 1];
  out_.append(buffer, static_cast<std::size_t>(write_double(separated(buffer), d) - buffer));
}

void Writer::value(const Value& v) {
  std::visit(
      [this](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          null();
        } else if constexpr (std::is_same_v<T, bool>) {
          boolean(held);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          u64(held);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          i64(held);
        } else if constexpr (std::is_same_v<T, double>) {
          number(held);
        } else if constexpr (std::is_same_v<T, std::string>) {
          string(held);
        } else if constexpr (std::is_same_v<T, Array>) {
          begin_array();
          // Each element goes back through value(), so nested containers recurse and keep their
          // own counts.
          for (const Value& element : held) value(element);
          end_array();
        } else {
          begin_object();
          for (const auto& [k, member] : held) {
            key(k);
            value(member);
          }
          end_object();
        }
      },
      v.data);
}

// The pretty layout of a compact text is rare (no reply holds a request's payload as read): it
// is re-read into a tree and written from it.
void Writer::compact_value(std::string_view json) {
  // In the compact layout the text is appended as is, after the usual separator, so it must
  // already be compact JSON.
  if (layout_ == Layout::compact) {
    before_value();
    out_.append(json);
    return;
  }
  Parser parser(json);
  Value held;
  // If the text cannot be read, nothing is written, not even a separator.
  if (parser.read_value(held)) value(held);
}

std::string to_json(const Value& v, Layout layout) {
  std::string out;
  // The text is written into room reserved from the size bound, so it seldom has to grow while it
  // is written.
  out.reserve(detail::text_size_bound(v, 0, layout));
  Writer w(out, layout);
  w.value(v);
  return out;
}

}  // namespace jsonrec
