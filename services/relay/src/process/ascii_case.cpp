// Protocol text where ASCII letter case does not count.
#include "process/ascii_case.hpp"

namespace relay {

namespace {

// Only A-Z are shifted; every byte at 0x80 or above, and so all multi-byte UTF-8, compares
// unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string lower_case_ascii(std::string text) {
  for (char& c : text) c = ascii_lower(c);
  return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Lowering never changes the length, so texts of different sizes can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace relay
