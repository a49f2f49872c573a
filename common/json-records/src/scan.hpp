// Bulk byte scanning shared by the reader and the writer: eight bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace jsonrec::detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Nonzero when some byte of `word` is zero.
inline std::uint64_t has_zero_byte(std::uint64_t word) { return (word - kOnes) & ~word & kHighs; }

// Nonzero when some byte of `word` is below 0x20 (as an unsigned byte).
inline std::uint64_t has_byte_below_space(std::uint64_t word) {
  return (word - kOnes * 0x20) & ~word & kHighs;
}

// The first byte in [p, end) that is a quotation mark, a backslash or below 0x20; `end` if none.
inline const char* find_string_special(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '\\')) |
        has_byte_below_space(word)) {
      break;
    }
    p += 8;
  }
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20) return p;
    ++p;
  }
  return end;
}

// True when every byte in [p, end) is below 0x80.
inline bool is_ascii(const char* p, const char* end) {
  std::uint64_t high = 0;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    high |= word;
    p += 8;
  }
  while (p < end) high |= static_cast<unsigned char>(*p++);
  return (high & kHighs) == 0;
}

// True when [p, end) is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool is_valid_utf8(const char* p, const char* end);

}  // namespace jsonrec::detail
