// Outside text made safe to stand inside one line of the relay's standard error.
#include "process/log_text.hpp"

#include <cstddef>
#include <cstdint>

#include <json_records/utf8.hpp>

namespace relay {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

void append_escape(std::string& out, const char* prefix, const char* hex, unsigned char value) {
  out += prefix;
  out.push_back(hex[value >> 4]);
  out.push_back(hex[value & 0xF]);
}

}  // namespace

std::string escape_log_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      append_escape(out, "\\u00", kLowerHex, byte);
      ++i;
    } else if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
    } else if (const std::size_t length = jsonrec::utf8_sequence_length(text.substr(i));
               length == 0) {
      append_escape(out, "\\x", kUpperHex, byte);
      ++i;
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080-U+009F: the C1 controls, encoded C2 80 to C2 9F.
      append_escape(out, "\\u00", kLowerHex, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace relay
