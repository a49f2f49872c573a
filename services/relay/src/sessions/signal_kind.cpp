// What a posted signal's kind decides: whether it is blank, and which capability it needs.
#include "sessions/signal_kind.hpp"

#include "process/utf8.hpp"

namespace relay {

bool is_blank_signal_kind(std::string_view kind) {
  // Trimming both ends leaves nothing exactly when trimming the end alone does.
  return trim_trailing_white_space(kind).empty();
}

std::string_view signal_capability(std::string_view kind) {
  return kind.starts_with("control") ? "control" : "signal";
}

}  // namespace relay
