// Strict decoding of standard base64 text, as capture frames carry their bytes.
#include "util/base64.hpp"

#include <cstddef>
#include <cstdint>

namespace console {
namespace {

// Marks a character outside the standard alphabet; '=' also maps here, so padding anywhere but the
// end is reported as an invalid character.
constexpr int kNotInAlphabet = -1;

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kNotInAlphabet;
}

// The character is reported as its byte value in decimal, so a control or non-ASCII byte still
// gives a readable message.
Error invalid_character(char c, std::size_t offset) {
  return make_error("invalid character " + std::to_string(static_cast<unsigned char>(c)) +
                    " at offset " + std::to_string(offset));
}

// Counts at most two trailing '='; with "a===", data keeps "a=" and the loop rejects the '=' at
// offset 1.
std::size_t padding_length(std::string_view text) {
  if (text.ends_with("==")) return 2;
  if (text.ends_with('=')) return 1;
  return 0;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  // Checked before padding is stripped, so "abc" fails on its length, not on its characters.
  if (text.size() % 4 != 0) {
    return tl::unexpected(
        make_error("invalid length " + std::to_string(text.size()) + ": not a multiple of four"));
  }
  std::size_t padding = padding_length(text);
  std::string_view data = text.substr(0, text.size() - padding);
  std::string bytes;
  bytes.reserve(data.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  // Each character adds six bits; once eight or more are pending, the top eight become a byte.
  // "TQ==": 'T' (19) then 'Q' (16) give 12 bits, one byte 77 ('M'), and 4 bits left over.
  for (std::size_t offset = 0; offset < data.size(); ++offset) {
    int value = sextet(data[offset]);
    if (value == kNotInAlphabet) return tl::unexpected(invalid_character(data[offset], offset));
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  // Left over: 4 bits after "xx==", 2 after "xxx=", none after a full group.
  if ((bits & ((1u << bit_count) - 1)) != 0) {
    // Left-over bits must be zero: "TR==" leaves 17 & 0xF = 1 and is rejected, naming the last
    // data character.
    return tl::unexpected(make_error("invalid last symbol at offset " +
                                     std::to_string(data.size() - 1) + ": unused bits are set"));
  }
  // The empty text skips the loop and gives no bytes.
  return bytes;
}

}  // namespace console
