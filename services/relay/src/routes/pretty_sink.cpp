// Two sinks for text in the relay's pretty layout: one counts its bytes, the other writes them.
#include "routes/pretty_sink.hpp"

#include <cstring>

namespace relay {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t zero_byte_bits(std::uint64_t word) { return (word - kEveryByte) & ~word & kHighBits; }

bool is_special(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// The first quotation mark, backslash or byte below 0x20 in [p, end), or `end`: eight bytes at
// a time, since ids and texts may run to hundreds of kilobytes.
const char* find_special(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t below_space = (word - kEveryByte * 0x20) & ~word & kHighBits;
    if (zero_byte_bits(word ^ (kEveryByte * '"')) | zero_byte_bits(word ^ (kEveryByte * '\\')) |
        below_space) {
      break;
    }
    p += 8;
  }
  while (p < end && !is_special(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The escape of special byte `c`: a letter after the backslash, or 0 for \u00xx.
char short_escape(unsigned char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return 0;
  }
}

}  // namespace

std::size_t quoted_bytes(std::string_view text) {
  std::size_t bytes = 2 + text.size();
  const char* const end = text.data() + text.size();
  for (const char* p = find_special(text.data(), end); p < end; p = find_special(p + 1, end)) {
    bytes += short_escape(static_cast<unsigned char>(*p)) != 0 ? 1 : 5;
  }
  return bytes;
}

std::size_t decimal_digits(std::uint64_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

void append_quoted(BoundedOutput& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* special = find_special(p, end);
    out.append(p, static_cast<std::size_t>(special - p));
    if (special == end) break;
    const auto c = static_cast<unsigned char>(*special);
    if (const char letter = short_escape(c)) {
      const char escape[2] = {'\\', letter};
      out.append(escape, 2);
    } else {
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, 6);
    }
    p = special + 1;
  }
  out.push_back('"');
}

}  // namespace relay
