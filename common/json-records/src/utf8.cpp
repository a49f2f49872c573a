// UTF-8 validation with an ASCII fast path.
#include "json_records/utf8.hpp"

#include <cstring>
#include <string_view>

#include "scan.hpp"

namespace jsonrec::detail {

// The length of the well-formed sequence of two or more bytes that starts at `s` (whose first
// byte is 0x80 or above), or 0 when none does.
static std::size_t multibyte_length(const unsigned char* s, const unsigned char* e) {
  const unsigned char c = *s;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(e - s) < length) return 0;
  if (s[1] < low || s[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool is_valid_utf8(const char* p, const char* end) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const auto* e = reinterpret_cast<const unsigned char*>(end);
  while (s < e) {
    if (e - s >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s, 8);
      if ((word & kHighs) == 0) {
        s += 8;
        continue;
      }
    }
    if (*s < 0x80) {
      ++s;
      continue;
    }
    const std::size_t length = multibyte_length(s, e);
    if (length == 0) return false;
    s += length;
  }
  return true;
}

}  // namespace jsonrec::detail

namespace jsonrec {

bool is_valid_utf8(std::string_view bytes) {
  return detail::is_valid_utf8(bytes.data(), bytes.data() + bytes.size());
}

std::size_t utf8_sequence_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  if (*s < 0x80) return 1;
  return detail::multibyte_length(s, s + text.size());
}

}  // namespace jsonrec
