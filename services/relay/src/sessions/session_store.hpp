// The relay's only state: every session, in one map behind one lock.
//
// Thread safety: the map is reached only through a SessionStoreLock, which holds the store's
// mutex for as long as it lives. Handlers take it once per request, for the shortest span that
// covers their lookup, change and copy, and never while making an outgoing call.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sessions/api_records.hpp"
#include "sessions/siphash.hpp"

namespace relay {

// Hashes session ids under a secret per-store key, so that whoever creates sessions cannot
// precompute ids that collide, and the map's order differs between runs. Lets the map be
// searched with a string_view, byte for byte, without building a string.
struct SessionIdHash {
  using is_transparent = void;
  SipHashKey key;
  std::size_t operator()(std::string_view id) const {
    return static_cast<std::size_t>(siphash24(key, id));
  }
};

// Session id -> session; each key equals its session's session_id. Iteration order is
// unspecified.
using SessionMap = std::unordered_map<std::string, RelaySession, SessionIdHash, std::equal_to<>>;

// Created empty at start by main, which owns it; lent to the router with every request.
// Sessions are never removed.
class SessionStore {
 public:
  // The map's hash is keyed from the system's random source.
  SessionStore();
  // The map's hash is keyed with `hash_key`, for tests that need a known order.
  explicit SessionStore(const SipHashKey& hash_key);
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

 private:
  friend class SessionStoreLock;
  std::mutex mutex_;
  SessionMap sessions_;  // guarded by mutex_
  bool broken_ = false;  // guarded by mutex_; set when a holder was left by an exception
};

// Exclusive access to the store's map while it lives.
class SessionStoreLock {
 public:
  // Fatal "session store lock should succeed" when an earlier holder was left by an exception
  // in the middle of its work, so the map may be half-changed.
  explicit SessionStoreLock(SessionStore& store);
  ~SessionStoreLock();
  SessionStoreLock(const SessionStoreLock&) = delete;
  SessionStoreLock& operator=(const SessionStoreLock&) = delete;

  SessionMap& sessions() { return store_.sessions_; }

  // The session whose id equals `session_id` byte for byte, or nullptr.
  RelaySession* find(std::string_view session_id);

 private:
  SessionStore& store_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_entry_;
};

// Takes the store's lock; see SessionStoreLock.
[[nodiscard]] inline SessionStoreLock lock_session_store(SessionStore& store) {
  return SessionStoreLock(store);
}

// A deep copy of `session`: texts, all three lists (signal payloads included) and
// next_sequence.
RelaySession clone_session(const RelaySession& session);

}  // namespace relay
