// The open connections, and which of them may be closed to make room for a new one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace relay {

// What a connection is doing, as far as making room is concerned.
enum class ConnectionStandby : std::uint8_t {
  kBusy,  // a request is being read, queued, handled or answered: never closed for room
  kAwaitingFirstHead,  // accepted, its first request not yet complete
  kIdle,               // kept alive between requests, no byte of the next one yet
};

// One connection's entry. The connection updates `standby` and `since` on its own strand;
// the registry reads them when it picks a connection to close.
struct ConnectionSlot {
  std::atomic<ConnectionStandby> standby{ConnectionStandby::kAwaitingFirstHead};
  std::atomic<std::int64_t> since_ns{0};  // steady clock, when the standby began
  std::function<void()> evict;            // asks the connection to close if it still may
  std::list<std::shared_ptr<ConnectionSlot>>::iterator place;  // guarded by the registry
  bool evicting = false;  // asked to close for room; guarded by the registry

  void set(ConnectionStandby what);
};

// Under descriptor pressure room is made from what is idle: idle kept-alive connections first,
// longest idle first, then connections still waiting for their first head, oldest first.
//
// Thread safety: every function may be called from any thread.
class ConnectionRegistry {
 public:
  // Registers a connection; `evict` is called (unlocked, from the accepting thread) when it is
  // picked to make room, and should post the close onto the connection's own strand.
  std::shared_ptr<ConnectionSlot> add(std::function<void()> evict);

  // Forgets a connection whose socket is closed. Harmless when called twice.
  void remove(const std::shared_ptr<ConnectionSlot>& slot);

  std::size_t size() const;

  // Picks the connection to close for room and asks it to close; false when none may be.
  bool evict_one();

  // How many connections were asked to close for room and have not yet closed.
  std::size_t evicting() const;

  // The connection asked to close began a request first, and stays.
  void spare(const std::shared_ptr<ConnectionSlot>& slot);

 private:
  // The connection that may be closed first, or none.
  std::shared_ptr<ConnectionSlot> pick_locked() const;

  mutable std::mutex mutex_;
  std::list<std::shared_ptr<ConnectionSlot>> slots_;  // guarded by mutex_
  std::size_t evicting_ = 0;                          // guarded by mutex_
};

}  // namespace relay
