// The minimum rate a body or a reply must keep once it has begun.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace relay {

// Watches the bytes one transfer (a request body, read or discarded, or a reply) moves, and
// says by when it must move more: in every sliding window of `window` it must move at least
// min(`window_bytes`, the bytes it has left). Only silence, or a trickle below the rate, runs
// into the deadline; a large transfer on a slow link that keeps the rate never does.
//
// Progress is kept as a handful of (time, bytes so far) marks within the last `window_bytes`,
// so a transfer of one byte per read costs no more memory than one of megabytes. Marks closer
// than a small step merge into the later one, which errs on the side of the client by at most
// that step (a thirty-second of `window_bytes`).
class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  TransferRate(std::chrono::milliseconds window, std::size_t window_bytes);

  // Starts watching a new transfer at `now`, forgetting any earlier one.
  void begin(Clock::time_point now);

  // Records `bytes` moved at `now`.
  void moved(Clock::time_point now, std::size_t bytes);

  // Stops the clock at `now` (the transfer waits for something other than its client) and starts
  // it again at a later `now`: the pause counts toward no window.
  void pause(Clock::time_point now);
  void resume(Clock::time_point now);

  // The time by which the transfer must have moved more, or it is too slow. The transfer's end
  // is its own business: a finished transfer is no longer asked.
  Clock::time_point deadline() const;

 private:
  struct Mark {
    Clock::time_point at;
    std::uint64_t total;  // bytes moved since begin(), as of `at`
  };

  std::chrono::milliseconds window_;
  std::uint64_t window_bytes_;
  std::uint64_t moved_ = 0;
  Clock::time_point began_;
  Clock::time_point paused_at_;
  bool paused_ = false;
  std::deque<Mark> marks_;  // oldest first; each `total` above moved_ - window_bytes_
};

}  // namespace relay
