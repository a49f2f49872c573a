// Reading JSON strings: escapes decoded, surrogate pairs joined, UTF-8 checked; and skipping them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "json_records/parser.hpp"
#include "json_records/writer.hpp"
#include "scan.hpp"

namespace jsonrec {

namespace {

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes the code point in one to four bytes chosen by its range; U+00E9 gives 0xC3 0xA9. Callers
// pass at most U+10FFFF, the largest value a surrogate pair makes.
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

}  // namespace

// Takes exactly four hex digits of either case. pos_ ends after them, or on the first byte that is
// not hex.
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

bool Parser::parse_unicode_escape(std::string* out) {
  std::uint16_t unit;
  if (!parse_hex4(unit)) return false;
  if (out == nullptr) return true;  // skipped strings take any four hex digits
  // A trailing surrogate with no leading one before it fails, with the point just past its four
  // digits.
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone leading surrogate in hex escape", pos_);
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

// pos_ starts on the byte after the backslash. With out null the escape is only checked, not kept.
bool Parser::parse_escape(std::string* out) {
  if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
  const char c = text_[pos_];
  char decoded;
  switch (c) {
    case '"':
      decoded = '"';
      break;
    case '\\':
      decoded = '\\';
      break;
    case '/':
      decoded = '/';
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u':
      ++pos_;
      return parse_unicode_escape(out);
    default:
      return fail_at_char("invalid escape");
  }
  ++pos_;
  if (out != nullptr) out->push_back(decoded);
  return true;
}

// Appends the decoded content to out; in the written form it appends the string re-made with its
// quotes and the writer's escapes. out is appended to, never cleared.
bool Parser::parse_string(std::string& out, StringForm form) {
  ++pos_;  // the opening quote
  const bool written = form == StringForm::written;
  const char* const data = text_.data();
  const char* const end = data + text_.size();
  if (written) out.push_back('"');
  // The common string, plain ASCII up to its closing quote, is taken in one piece: its bytes need
  // no escape in either form.
  {
    const char* run = data + pos_;
    const char* special = detail::find_string_special(run, end);
    // The fast path needs the first special byte to be the closing quote, with every byte before
    // it ASCII. Otherwise the string is read again from its start, in runs between special bytes.
    if (special != end && *special == '"' && detail::is_ascii(run, special)) {
      out.append(run, static_cast<std::size_t>(special - run));
      if (written) out.push_back('"');
      pos_ = static_cast<std::size_t>(special - data) + 1;
      return true;
    }
  }
  bool valid_utf8 = true;
  for (;;) {
    const char* run = data + pos_;
    const char* special = detail::find_string_special(run, end);
    // Each run is checked for UTF-8 until one fails. The failure is reported only at the closing
    // quote, so an earlier control character or end of text is reported in its place.
    if (valid_utf8 && !detail::is_valid_utf8(run, special)) valid_utf8 = false;
    out.append(run, static_cast<std::size_t>(special - run));
    pos_ = static_cast<std::size_t>(special - data);
    if (special == end) return fail_at_end("EOF while parsing a string");
    if (*special == '"') {
      ++pos_;
      if (!valid_utf8) return fail("invalid unicode code point", pos_);
      if (written) out.push_back('"');
      return true;
    }
    // Only a raw byte below 0x20 can remain here.
    if (*special != '\\') {
      return fail_at_char("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++pos_;
    if (!(written ? parse_written_escape(out) : parse_escape(&out))) return false;
  }
}

// Escapes are re-made as the writer makes them: \u00e9 becomes the character, \/ a '/'.
bool Parser::parse_written_escape(std::string& out) {
  // escaped_ is a scratch buffer reused for each escape. A surrogate pair decodes into it as one
  // character before append_escaped writes it out.
  escaped_.clear();
  if (!parse_escape(&escaped_)) return false;
  append_escaped(out, escaped_);
  return true;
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

}  // namespace jsonrec
