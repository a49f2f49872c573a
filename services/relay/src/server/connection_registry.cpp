// The open connections, and which of them may be closed to make room for a new one.
#include "server/connection_registry.hpp"

#include <utility>

namespace relay {

namespace {

std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Lower ranks are closed first: idle before awaiting a head, and busy never.
int eviction_rank(ConnectionStandby standby) {
  switch (standby) {
    case ConnectionStandby::kIdle:
      return 0;
    case ConnectionStandby::kAwaitingFirstHead:
      return 1;
    case ConnectionStandby::kBusy:
      break;
  }
  return 2;
}

}  // namespace

void ConnectionSlot::set(ConnectionStandby what) {
  since_ns.store(steady_now_ns(), std::memory_order_relaxed);
  standby.store(what, std::memory_order_relaxed);
}

std::shared_ptr<ConnectionSlot> ConnectionRegistry::add(std::function<void()> evict) {
  auto slot = std::make_shared<ConnectionSlot>();
  slot->evict = std::move(evict);
  slot->since_ns.store(steady_now_ns(), std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mutex_);
  slot->place = slots_.insert(slots_.end(), slot);
  return slot;
}

void ConnectionRegistry::remove(const std::shared_ptr<ConnectionSlot>& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slot->place == slots_.end()) return;
  if (slot->evicting) --evicting_;
  slot->evicting = false;
  slots_.erase(slot->place);
  slot->place = slots_.end();
}

std::size_t ConnectionRegistry::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_.size();
}

bool ConnectionRegistry::evict_one() {
  std::shared_ptr<ConnectionSlot> chosen;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (;;) {
      chosen = pick_locked();
      if (!chosen) return false;
      // Marked busy so that the next pick passes it by while its close is on the way; a
      // connection that began a request meanwhile keeps its new standby and is passed by too.
      ConnectionStandby seen = chosen->standby.load(std::memory_order_relaxed);
      if (seen != ConnectionStandby::kBusy &&
          chosen->standby.compare_exchange_strong(seen, ConnectionStandby::kBusy)) {
        break;
      }
    }
    chosen->evicting = true;
    ++evicting_;
  }
  chosen->evict();
  return true;
}

std::size_t ConnectionRegistry::evicting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return evicting_;
}

void ConnectionRegistry::spare(const std::shared_ptr<ConnectionSlot>& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!slot->evicting) return;
  slot->evicting = false;
  --evicting_;
}

std::shared_ptr<ConnectionSlot> ConnectionRegistry::pick_locked() const {
  std::shared_ptr<ConnectionSlot> chosen;
  int best_rank = eviction_rank(ConnectionStandby::kBusy);
  std::int64_t best_since = 0;
  for (const auto& slot : slots_) {
    const int rank = eviction_rank(slot->standby.load(std::memory_order_relaxed));
    const std::int64_t since = slot->since_ns.load(std::memory_order_relaxed);
    if (rank < best_rank || (rank == best_rank && chosen && since < best_since)) {
      chosen = slot;
      best_rank = rank;
      best_since = since;
    }
  }
  return chosen;
}

}  // namespace relay
