// The text the console writes on the standard error stream for a failed run.
#include "error_report.hpp"

#include <cstddef>
#include <string_view>

#include "util/printable_text.hpp"

namespace console {
namespace {

constexpr std::string_view kMessagePrefix = "Error: ";
constexpr std::string_view kMessageIndent = "       ";  // under the text after kMessagePrefix
constexpr std::string_view kSingleCauseIndent = "    ";
constexpr std::string_view kNumberedCauseIndent = "       ";

// Appends `raw` made printable and a line feed; each line after the first starts with `indent`,
// empty ones too. The texts come from replies and the user's input, so nothing in them may move
// the cursor or start a line of its own at the margin.
void append_indented(std::string& out, std::string_view raw, std::string_view indent) {
  const std::string printable_text = printable_keeping_line_feeds(raw);
  const std::string_view text = printable_text;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (start > 0) out += indent;
    out += line;
    out += '\n';
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

std::string right_aligned(std::size_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace

std::string format_error_report(const Error& error) {
  std::string out(kMessagePrefix);
  append_indented(out, error.message, kMessageIndent);
  if (error.causes.empty()) return out;
  out += "\nCaused by:\n";
  if (error.causes.size() == 1) {
    out += kSingleCauseIndent;
    append_indented(out, error.causes.front(), kSingleCauseIndent);
    return out;
  }
  for (std::size_t index = 0; index < error.causes.size(); ++index) {
    out += right_aligned(index, 5) + ": ";
    append_indented(out, error.causes[index], kNumberedCauseIndent);
  }
  return out;
}

}  // namespace console
