// The relay's only state: every session, in one map behind one lock.
#include "sessions/session_store.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <exception>

#include "process/fatal.hpp"

namespace relay {

namespace {

// A key from the system's random source. Should that fail, the clock and process id still give
// each run its own key: a weaker key, but the relay keeps serving.
SipHashKey random_hash_key() {
  SipHashKey key;
  char* bytes = reinterpret_cast<char*>(&key);
  std::size_t filled = 0;
  while (filled < sizeof key) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof key - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled < sizeof key) {
    key.k0 ^=
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.k1 ^= static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL;
  }
  return key;
}

}  // namespace

SessionStore::SessionStore() : SessionStore(random_hash_key()) {}

SessionStore::SessionStore(const SipHashKey& hash_key) : sessions_(0, SessionIdHash{hash_key}) {}

SessionStoreLock::SessionStoreLock(SessionStore& store)
    : store_(store), lock_(store.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {
  if (store_.broken_) fatal("session store lock should succeed");
}

SessionStoreLock::~SessionStoreLock() {
  // The mutex is still held here: lock_ is a member, released after this body or below.
  if (std::uncaught_exceptions() > exceptions_at_entry_) store_.broken_ = true;
  if (!changed_) return;
  // A reply of hundreds of megabytes takes a while to unmap: not while others wait on the mutex.
  const std::shared_ptr<const std::string> stale = std::move(store_.list_reply_);
  lock_.unlock();
}

RelaySession* SessionStoreLock::find(std::string_view session_id) {
  const auto found = store_.sessions_.find(session_id);
  if (found == store_.sessions_.end()) return nullptr;
  changed_ = true;
  return &found->second;
}

const RelaySession* SessionStoreLock::find_to_read(std::string_view session_id) const {
  const auto found = store_.sessions_.find(session_id);
  return found == store_.sessions_.end() ? nullptr : &found->second;
}

RelaySession clone_session(const RelaySession& session) { return session; }

}  // namespace relay
