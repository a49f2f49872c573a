// UTF-8 validation with an ASCII fast path.
#include "json_records/utf8.hpp"

#include <cstring>
#include <string_view>

#include "scan.hpp"

namespace jsonrec::detail {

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
    const unsigned char c = *s;
    if (c < 0x80) {
      ++s;
      continue;
    }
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
      return false;
    }
    if (static_cast<std::size_t>(e - s) < length) return false;
    if (s[1] < low || s[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if ((s[i] & 0xC0) != 0x80) return false;
    }
    s += length;
  }
  return true;
}

}  // namespace jsonrec::detail

namespace jsonrec {

bool is_valid_utf8(std::string_view bytes) {
  return detail::is_valid_utf8(bytes.data(), bytes.data() + bytes.size());
}

}  // namespace jsonrec
