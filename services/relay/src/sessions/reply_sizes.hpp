// Sizes of the pretty replies that hold many signals, so that each reply buffer is reserved
// once: growing a string to a reply of hundreds of megabytes copies it again and again and holds
// two copies at each growth.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "sessions/stored_signal.hpp"

namespace relay {

// The bytes of a pretty array standing `depth` arrays and objects deep whose `count` elements
// take `element_bytes` in all, each written at depth + 1.
std::size_t pretty_array_bytes(std::size_t count, std::size_t element_bytes, std::size_t depth);

// The bytes of a pretty array of `signals` standing `depth` deep.
std::size_t signal_array_bytes(const std::deque<StoredSignal>& signals, std::size_t depth);
std::size_t signal_array_bytes(const std::vector<const StoredSignal*>& signals, std::size_t depth);

}  // namespace relay
