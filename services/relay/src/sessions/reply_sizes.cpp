// Sizes of the pretty replies that hold many signals.
#include "sessions/reply_sizes.hpp"

namespace relay {

std::size_t pretty_array_bytes(std::size_t count, std::size_t element_bytes, std::size_t depth) {
  if (count == 0) return 2;  // []
  // '[', then per element a line break and its indent, a ',' between elements, then a line
  // break, the indent of the array's own line and ']'.
  const std::size_t element_lead = 1 + 2 * (depth + 1);
  return 1 + count * element_lead + element_bytes + (count - 1) + 1 + 2 * depth + 1;
}

std::size_t signal_array_bytes(const std::deque<StoredSignal>& signals, std::size_t depth) {
  std::size_t element_bytes = 0;
  for (const StoredSignal& signal : signals) {
    element_bytes += signal.pretty_size().at_depth(depth + 1);
  }
  return pretty_array_bytes(signals.size(), element_bytes, depth);
}

std::size_t signal_array_bytes(const std::vector<const StoredSignal*>& signals, std::size_t depth) {
  std::size_t element_bytes = 0;
  for (const StoredSignal* signal : signals) {
    element_bytes += signal->pretty_size().at_depth(depth + 1);
  }
  return pretty_array_bytes(signals.size(), element_bytes, depth);
}

}  // namespace relay
