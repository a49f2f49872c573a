// The memory that all request bodies held at once may take, shared in the order bodies began.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "server/memory_budgets.hpp"

namespace relay {

// Bodies are never refused for their size; over the budget, a body still being read waits
// (its connection stops reading, so the kernel's window slows the sender) until memory frees,
// and waiting bodies go on in the order they began. Two kinds never wait:
// - the body that began first of those still being read, so one body of any size is always
//   read and the budget cannot deadlock on bodies that all wait;
// - a body with at most small_body_left_bytes still to come, which draws on the reserve that
//   bodies that can wait leave free.
// Memory is granted as a body grows and released through its BodyLease, so a queued body or one
// in the hands of the main thread still counts.
//
// Thread safety: every function may be called from any thread. A `resume` is called without
// the lock held, on whichever thread freed the memory; it should only post work.
class BodyBudget {
 public:
  explicit BodyBudget(const MemoryBudgets& limits);

  // Registers a body that begins to be read and returns its place in line.
  std::uint64_t begin_body();

  // Asks `bytes` more for the body at `place`. True when granted now. False when the body must
  // wait: `resume` is called once the bytes are granted, unless end_body() comes first.
  // `nearly_read` marks a body with at most small_body_left_bytes still to come.
  [[nodiscard]] bool grow(std::uint64_t place, std::size_t bytes, bool nearly_read,
                          std::function<void()> resume);

  // Counts `bytes` at once, without asking (a body that outgrew what it was granted).
  void charge(std::size_t bytes);

  // The body at `place` is no longer being read (complete, refused or abandoned); a wait of its
  // is dropped without its `resume` being called.
  void end_body(std::uint64_t place);

  // Gives back `bytes` that a lease held.
  void release(std::size_t bytes);

  // Drops every waiting `resume`, with what it holds; for the server's end.
  void drop_waiters();

  std::size_t used_bytes() const;

 private:
  struct Waiter {
    std::size_t bytes = 0;
    std::function<void()> resume;
  };

  // Grants the waiting bodies that may now go on, in order; their resumes, to be called unlocked.
  std::vector<std::function<void()>> grant_waiters();
  bool may_take(std::uint64_t place, std::size_t bytes) const;

  const std::size_t waiting_limit_;  // what bodies that can wait may bring the total to
  mutable std::mutex mutex_;
  std::size_t used_ = 0;                     // guarded by mutex_
  std::uint64_t next_place_ = 0;             // guarded by mutex_
  std::set<std::uint64_t> reading_;          // guarded by mutex_
  std::map<std::uint64_t, Waiter> waiting_;  // guarded by mutex_
};

}  // namespace relay
