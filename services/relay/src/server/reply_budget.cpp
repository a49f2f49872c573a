// The memory that replies not yet taken by their clients may hold, all connections together.
#include "server/reply_budget.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace relay {

namespace {

// Too short a time to judge how fast a client reads.
constexpr std::chrono::seconds kFirstJudgement{1};

// Whole seconds of the steady clock, used only to label the slots of the 30-second ring.
std::int64_t second_number(ReplyBudget::Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

ReplyBudget::ReplyBudget(const MemoryBudgets& limits)
    : limit_(limits.reply_bytes),
      fast_reader_bytes_per_second_(limits.fast_reader_bytes_per_second) {}

// Tickets start at 1 and rise with each hold. The holder is recorded, and room made, under the
// lock. The drops chosen are called only after the lock is released.
std::uint64_t ReplyBudget::hold(const std::shared_ptr<const std::string>& shared, std::size_t bytes,
                                std::function<void()> drop, Clock::time_point now) {
  std::vector<std::function<void()>> drops;
  std::uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket = next_ticket_++;
    Holder holder;
    holder.shared = shared.get();
    holder.shared_owners = shared;
    // When a shared buffer is given, its own size is counted and `bytes` is ignored.
    holder.bytes = shared ? shared->size() : bytes;
    holder.began = now;
    // No slot counts a second yet.
    holder.second_of.fill(std::numeric_limits<std::int64_t>::min() / 2);
    holder.drop = std::move(drop);
    // A shared buffer adds to held_ only for its first holder, since the post-increment sees 0.
    // Two replies of one 1 MiB list raise held_ by 1 MiB once.
    if (holder.shared == nullptr || shared_holders_[holder.shared]++ == 0) held_ += holder.bytes;
    holders_.emplace(ticket, std::move(holder));
    // This runs after the new holder is inserted, but that holder cannot be dropped yet because it
    // began at `now`, under a second ago.
    drops = make_room_locked(now);
  }
  for (auto& drop_one : drops) drop_one();
  return ticket;
}

void ReplyBudget::taken(std::uint64_t ticket, std::size_t bytes, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto holder = holders_.find(ticket);
  if (holder == holders_.end()) return;
  const std::int64_t second = second_number(now);
  // Slot = second mod 30, so second 95 and second 125 share slot 5. A slot whose label is a
  // different second is reset before it counts again.
  const std::size_t slot = static_cast<std::size_t>(second) % kSeconds;
  if (holder->second.second_of[slot] != second) {
    holder->second.second_of[slot] = second;
    holder->second.taken_per_second[slot] = 0;
  }
  holder->second.taken_per_second[slot] += bytes;
}

void ReplyBudget::release(std::uint64_t ticket) {
  std::function<void()> drop;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto holder = holders_.find(ticket);
    if (holder == holders_.end()) return;
    // The drop is moved out and never called. Because it lives outside the locked block, whatever
    // it captures is destroyed only after the lock is released.
    drop = std::move(holder->second.drop);
    forget_locked(holder);
  }
}

std::size_t ReplyBudget::held_bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

// This mirrors hold: an unshared reply gives back its bytes at once, but a shared buffer gives
// them back only when its last holder goes.
void ReplyBudget::forget_locked(std::unordered_map<std::uint64_t, Holder>::iterator holder) {
  const Holder& gone = holder->second;
  if (gone.shared == nullptr) {
    held_ -= gone.bytes;
  } else if (--shared_holders_[gone.shared] == 0) {
    shared_holders_.erase(gone.shared);
    held_ -= gone.bytes;
  }
  holders_.erase(holder);
}

std::uint64_t ReplyBudget::taken_lately(const Holder& holder, Clock::time_point now) const {
  const std::int64_t second = second_number(now);
  std::uint64_t total = 0;
  for (std::size_t slot = 0; slot < kSeconds; ++slot) {
    // A slot counts only while its second lies within the last 30. At second 100, a slot labelled
    // 75 counts but one labelled 70 does not, and stale slots need no clearing.
    if (second - holder.second_of[slot] < static_cast<std::int64_t>(kSeconds)) {
      total += holder.taken_per_second[slot];
    }
  }
  return total;
}

bool ReplyBudget::droppable(const Holder& holder, Clock::time_point now) const {
  // Read after the holder's own reference was taken, the count is never below the owners that
  // still hold the buffer; a stale, higher count only defers the drop to the next reply.
  if (holder.shared != nullptr && holder.shared_owners.use_count() > 1) return false;
  const Clock::duration held_for = now - holder.began;
  if (held_for < kFirstJudgement) return false;
  // The window is capped at kSeconds. At 1 MiB/s, a holder held for 10 seconds is droppable with
  // under 10 MiB taken, and after 30 seconds or more with under 30 MiB.
  const double seconds = std::min<double>(std::chrono::duration<double>(held_for).count(),
                                          static_cast<double>(kSeconds));
  return static_cast<double>(taken_lately(holder, now)) <
         seconds * static_cast<double>(fast_reader_bytes_per_second_);
}

std::vector<std::function<void()>> ReplyBudget::make_room_locked(Clock::time_point now) {
  std::vector<std::function<void()>> drops;
  // Each round drops the one droppable holder that took the fewest bytes. The loop stops when
  // held_ is back within limit_ or when nothing is droppable, so held_ can stay over the budget.
  while (held_ > limit_) {
    auto slowest = holders_.end();
    std::uint64_t slowest_taken = 0;
    for (auto holder = holders_.begin(); holder != holders_.end(); ++holder) {
      if (!droppable(holder->second, now)) continue;
      const std::uint64_t taken = taken_lately(holder->second, now);
      if (slowest == holders_.end() || taken < slowest_taken) {
        slowest = holder;
        slowest_taken = taken;
      }
    }
    if (slowest == holders_.end()) break;
    // The drop is moved out before forget_locked erases the holder that owns it.
    drops.push_back(std::move(slowest->second.drop));
    forget_locked(slowest);
  }
  return drops;
}

}  // namespace relay
