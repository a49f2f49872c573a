// A session's signal stream: numbered on append, capped at the newest kSignalCap, read after a
// sequence number.
//
// The stream lives in the session (its `signals` and `next_sequence`); callers hold the store
// lock while they use these functions. Invariant kept by append_signal: the stored sequences are
// consecutive, ascending from the front, and the last one is next_sequence - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sessions/api_records.hpp"

namespace relay {

// The most signals a session keeps; older ones are dropped from the front.
inline constexpr std::size_t kSignalCap = 500;

// Stores `signal` at the back of `session.signals` as the session's next signal: its sequence
// becomes session.next_sequence and its signal_id "signal-{sequence}"; next_sequence then
// grows by one, and the oldest signals are dropped while more than kSignalCap remain. The
// other fields are stored as given, packed. Returns the sequence assigned.
std::uint64_t append_signal(RelaySession& session, RelaySignal signal);

// The same for a signal given as its texts, the payload as compact JSON text.
std::uint64_t append_signal(RelaySession& session, const StoredSignal::Texts& texts);

// The index in `signals` of the first signal whose sequence is greater than `after`, or
// signals.size() when there is none. Computed from the front's sequence, not by a scan, which
// relies on the sequences being consecutive.
std::size_t first_index_after(const std::deque<StoredSignal>& signals, std::uint64_t after);

// The signals with a sequence greater than `after` for which `keep(signal)` holds, in stored
// order. `keep` takes a const StoredSignal& and returns bool. The pointers are valid until the
// stream next changes: use them under the lock they were taken under.
template <class Predicate>
std::vector<const StoredSignal*> signals_after(const std::deque<StoredSignal>& signals,
                                               std::uint64_t after, Predicate keep) {
  std::vector<const StoredSignal*> selected;
  for (std::size_t i = first_index_after(signals, after); i < signals.size(); ++i) {
    if (keep(signals[i])) selected.push_back(&signals[i]);
  }
  return selected;
}

}  // namespace relay
