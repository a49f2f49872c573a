// The memory that all request bodies held at once may take, shared in the order bodies began.
#include "server/body_budget.hpp"

#include <utility>
#include <vector>

namespace relay {

// A reserve at or above body_bytes gives 0 instead of wrapping; with 64 MiB and a 4 MiB reserve,
// bodies that can wait may bring the total to 60 MiB.
BodyBudget::BodyBudget(const MemoryBudgets& limits)
    : waiting_limit_(limits.body_bytes > limits.small_body_reserve_bytes
                         ? limits.body_bytes - limits.small_body_reserve_bytes
                         : 0) {}

std::uint64_t BodyBudget::begin_body() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Places rise by one per body, so the smallest place in reading_ is the body that began first.
  const std::uint64_t place = next_place_++;
  reading_.insert(place);
  return place;
}

bool BodyBudget::may_take(std::uint64_t place, std::size_t bytes) const {
  // The first body still being read is granted whatever the total, so one body always makes
  // progress.
  if (!reading_.empty() && *reading_.begin() == place) return true;
  return used_ + bytes <= waiting_limit_;
}

bool BodyBudget::grow(std::uint64_t place, std::size_t bytes, bool nearly_read,
                      std::function<void()> resume) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A body behind an earlier waiter waits too, even when its bytes would fit, so bodies go on in
  // the order they began.
  const bool earlier_waits = !waiting_.empty() && waiting_.begin()->first < place;
  if (nearly_read || (!earlier_waits && may_take(place, bytes))) {
    used_ += bytes;
    return true;
  }
  waiting_[place] = Waiter{bytes, std::move(resume)};
  return false;
}

void BodyBudget::charge(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  used_ += bytes;
}

std::vector<std::function<void()>> BodyBudget::grant_waiters() {
  std::vector<std::function<void()>> resumes;
  while (!waiting_.empty()) {
    auto first = waiting_.begin();
    // Stops at the first waiter that does not fit, so no later waiter overtakes it.
    if (!may_take(first->first, first->second.bytes)) break;
    used_ += first->second.bytes;
    resumes.push_back(std::move(first->second.resume));
    waiting_.erase(first);
  }
  return resumes;
}

void BodyBudget::end_body(std::uint64_t place) {
  std::vector<std::function<void()>> resumes;
  // Destroyed only after the lock is released: its resume may hold the last reference to a
  // connection whose lease would call release() and lock mutex_ again.
  Waiter dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_.erase(place);
    if (auto waiter = waiting_.find(place); waiter != waiting_.end()) {
      dropped = std::move(waiter->second);
      waiting_.erase(waiter);
    }
    // Another body may now be the first.
    resumes = grant_waiters();
  }
  for (auto& resume : resumes) resume();
}

void BodyBudget::release(std::size_t bytes) {
  std::vector<std::function<void()>> resumes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    used_ -= bytes;
    resumes = grant_waiters();
  }
  for (auto& resume : resumes) resume();
}

void BodyBudget::drop_waiters() {
  std::map<std::uint64_t, Waiter> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(waiting_);
  }
}

std::size_t BodyBudget::used_bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

}  // namespace relay
