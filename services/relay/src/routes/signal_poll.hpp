// What a signal poll asks for: its query values and the participant filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sessions/stored_signal.hpp"

namespace relay {

// The poll's query, read without decoding. The participant view points into the query text.
struct PollQuery {
  std::optional<std::string_view> participant;  // participant_id; none when the key is absent
  std::uint64_t after = 0;                      // the sequence floor, exclusive
};

// `text` as a sequence floor: an optional single leading '+' then one or more ASCII digits
// (leading zeros allowed) worth at most 18446744073709551615. Anything else counts as 0: an
// invalid floor is not an error.
std::uint64_t parse_poll_after(std::string_view text);

// The `participant_id` and `after` values of `query` (nothing when the target held no '?');
// an absent `after` counts as 0.
PollQuery read_poll_query(std::optional<std::string_view> query);

// True when `signal` is for the poller: no participant was named, or the signal goes to
// everybody, or it goes to or comes from `participant`, compared byte for byte.
bool passes_poll_filter(const StoredSignal& signal, std::optional<std::string_view> participant);

}  // namespace relay
