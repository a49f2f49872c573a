// The relay's only state: every session, in one map behind one lock.
//
// Thread safety: the map is reached only through a SessionStoreLock, which holds the store's
// mutex for as long as it lives. Handlers take it once per request, for the shortest span that
// covers their lookup, change and copy, and never while making an outgoing call.
//
// The store also keeps the last session list reply written from it, so that lists of an
// unchanged store share one buffer. Every way to change the map goes through an accessor of the
// lock that marks the store changed, and a lock that marked it drops that reply when released.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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
  // The session list reply of sessions_ as it stands, or nothing; guarded by mutex_.
  std::shared_ptr<const std::string> list_reply_;
  bool broken_ = false;  // guarded by mutex_; set when a holder was left by an exception
};

// Exclusive access to the store's map while it lives.
class SessionStoreLock {
 public:
  // Fatal "session store lock should succeed" when an earlier holder was left by an exception
  // in the middle of its work, so the map may be half-changed.
  explicit SessionStoreLock(SessionStore& store);
  // Drops the kept list reply when this lock marked the store changed; the buffer itself is
  // freed after the mutex is released, unless a reply still being sent holds it.
  ~SessionStoreLock();
  SessionStoreLock(const SessionStoreLock&) = delete;
  SessionStoreLock& operator=(const SessionStoreLock&) = delete;

  // The map to change: marks the store changed.
  SessionMap& sessions() {
    changed_ = true;
    return store_.sessions_;
  }
  const SessionMap& sessions_to_read() const { return store_.sessions_; }

  // The session whose id equals `session_id` byte for byte, or nullptr. find() hands it out to
  // be changed and marks the store changed when there is one; find_to_read() changes nothing.
  RelaySession* find(std::string_view session_id);
  const RelaySession* find_to_read(std::string_view session_id) const;

  // `session`, found through this lock, to be changed: marks the store changed. Lets a handler
  // look up and check with find_to_read() and mark the store only once it does change it.
  RelaySession& change(const RelaySession& session) {
    changed_ = true;
    return const_cast<RelaySession&>(session);
  }

  // The session list reply kept for the map as it stands, or nothing.
  std::shared_ptr<const std::string> list_reply() const { return store_.list_reply_; }
  // Keeps `reply`, the session list reply of the map as it stands, until the next change.
  void keep_list_reply(std::shared_ptr<const std::string> reply) {
    store_.list_reply_ = std::move(reply);
  }

 private:
  SessionStore& store_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_entry_;
  bool changed_ = false;
};

// Takes the store's lock; see SessionStoreLock.
[[nodiscard]] inline SessionStoreLock lock_session_store(SessionStore& store) {
  return SessionStoreLock(store);
}

// A deep copy of `session`: texts, all three lists (signal payloads included) and
// next_sequence.
RelaySession clone_session(const RelaySession& session);

}  // namespace relay
