// The memory that replies not yet taken by their clients may hold, all connections together.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/memory_budgets.hpp"

namespace relay {

// A reply is held from the moment it reaches its connection until its last byte is taken (or
// it is dropped). A buffer that several replies share counts once, however many connections
// send it. When a new reply brings the total over the budget, the connections holding an
// unshared reply that took the fewest bytes in the last 30 seconds are dropped, one by one,
// until it is back under; their replies are dropped as any reply that cannot be written. A
// reply taken at fast_reader_bytes_per_second or more is never dropped, nor is one held for
// less than a second (nothing yet says how fast its client reads). A shared buffer is dropped
// by the same rule only once its holder is its last owner (dropping it while the store or
// other connections keep it would free nothing): the store lets go of a list for good when the
// store changes, so once the count of owners has come down to one it stays there. That count
// relies on each holder keeping exactly one reference to its buffer until its ticket is
// released.
//
// Thread safety: every function may be called from any thread. A `drop` is called without the
// lock held and should only post the close onto its connection's strand.
class ReplyBudget {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReplyBudget(const MemoryBudgets& limits);

  // Holds a reply of `bytes` (the size of `shared` when set) from `now` on and returns its
  // ticket; may drop the slowest holders to make room.
  std::uint64_t hold(const std::shared_ptr<const std::string>& shared, std::size_t bytes,
                     std::function<void()> drop, Clock::time_point now);

  // Records `bytes` of the reply taken by its client at `now`.
  void taken(std::uint64_t ticket, std::size_t bytes, Clock::time_point now);

  // The reply is written, dropped or abandoned. Harmless for a ticket already dropped.
  void release(std::uint64_t ticket);

  std::size_t held_bytes() const;

 private:
  static constexpr std::size_t kSeconds = 30;  // the window in which bytes taken are counted

  struct Holder {
    const std::string* shared = nullptr;
    std::weak_ptr<const std::string> shared_owners;  // counts the buffer's owners, owning none
    std::size_t bytes = 0;
    Clock::time_point began;
    std::array<std::uint64_t, kSeconds> taken_per_second{};
    std::array<std::int64_t, kSeconds> second_of{};  // which second each slot counts
    std::function<void()> drop;
  };

  std::uint64_t taken_lately(const Holder& holder, Clock::time_point now) const;
  bool droppable(const Holder& holder, Clock::time_point now) const;
  void forget_locked(std::unordered_map<std::uint64_t, Holder>::iterator holder);
  std::vector<std::function<void()>> make_room_locked(Clock::time_point now);

  const std::size_t limit_;
  const std::size_t fast_reader_bytes_per_second_;
  mutable std::mutex mutex_;
  std::size_t held_ = 0;                                      // guarded by mutex_
  std::uint64_t next_ticket_ = 1;                             // guarded by mutex_
  std::unordered_map<std::uint64_t, Holder> holders_;         // guarded by mutex_
  std::map<const std::string*, std::size_t> shared_holders_;  // guarded by mutex_
};

}  // namespace relay
