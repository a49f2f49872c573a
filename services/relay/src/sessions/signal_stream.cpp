// A session's signal stream: numbered on append, capped at the newest kSignalCap, read after a
// sequence number.
#include "sessions/signal_stream.hpp"

#include <utility>

namespace relay {

namespace {

// Stores `signal`, numbered session.next_sequence by the caller, and drops the oldest ones.
std::uint64_t push_numbered(RelaySession& session, StoredSignal signal) {
  const std::uint64_t sequence = session.next_sequence++;
  session.signals.push_back(std::move(signal));
  while (session.signals.size() > kSignalCap) session.signals.pop_front();
  return sequence;
}

}  // namespace

std::uint64_t append_signal(RelaySession& session, RelaySignal signal) {
  signal.sequence = session.next_sequence;
  return push_numbered(session, stored_signal_from(signal));
}

std::uint64_t append_signal(RelaySession& session, const StoredSignal::Texts& texts) {
  return push_numbered(session, StoredSignal(session.next_sequence, texts));
}

std::size_t first_index_after(const std::deque<StoredSignal>& signals, std::uint64_t after) {
  if (signals.empty()) return 0;
  const std::uint64_t front = signals.front().sequence();
  if (after < front) return 0;
  // Written so that an `after` near the top of the range cannot overflow.
  const std::uint64_t offset = after - front;
  return offset >= signals.size() ? signals.size() : static_cast<std::size_t>(offset) + 1;
}

}  // namespace relay
