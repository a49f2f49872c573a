// Texts from replies made safe to print on an output line.
#include "util/printable_text.hpp"

#include <json_records/utf8.hpp>

namespace console {
namespace {

constexpr unsigned char kC1Lead = 0xC2;  // UTF-8 lead byte of U+0080 to U+00BF
constexpr char kHex[] = "0123456789abcdef";

// The code point of the control character at `text[i]`, with its length in bytes; length 0
// when there is none there. U+0080 to U+009F are two bytes, C2 80 to C2 9F.
struct ControlAt {
  unsigned code = 0;
  std::size_t length = 0;
};

ControlAt control_at(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20 || byte == 0x7F) return {byte, 1};
  if (byte == kC1Lead && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return {next, 2};
  }
  return {};
}

void append_escape(std::string& out, unsigned code) {
  switch (code) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    default:
      break;
  }
  out += "\\u00";
  out += kHex[code >> 4];
  out += kHex[code & 0xF];
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const ControlAt control = control_at(text, i);
    if (control.length == 0 || control.code == '\t') {
      out += text[i];
      ++i;
      continue;
    }
    append_escape(out, control.code);
    i += control.length;
  }
  return out;
}

std::string printable_keeping_line_feeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const ControlAt control = control_at(text, i);
    if (control.length != 0 && control.code != '\t' && control.code != '\n') {
      append_escape(out, control.code);
      i += control.length;
      continue;
    }
    const std::size_t length = jsonrec::utf8_sequence_length(text.substr(i));
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(text[i]);
      out.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (control_at(text, i).length != 0) return true;
  }
  return false;
}

}  // namespace console
