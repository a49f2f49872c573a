// The relay's only state: every session, in one map behind one lock.
#include "session_store.hpp"

#include <exception>

#include "fatal.hpp"

namespace relay {

SessionStoreLock::SessionStoreLock(SessionStore& store)
    : store_(store), lock_(store.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {
  if (store_.broken_) fatal("session store lock should succeed");
}

SessionStoreLock::~SessionStoreLock() {
  // The lock is still held here: the member lock_ is released after this body.
  if (std::uncaught_exceptions() > exceptions_at_entry_) store_.broken_ = true;
}

RelaySession* SessionStoreLock::find(std::string_view session_id) {
  const auto found = store_.sessions_.find(session_id);
  return found == store_.sessions_.end() ? nullptr : &found->second;
}

RelaySession clone_session(const RelaySession& session) { return session; }

}  // namespace relay
