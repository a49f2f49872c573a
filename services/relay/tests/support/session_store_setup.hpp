// Putting sessions straight into a store and reading them back, for handler tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sessions/api_records.hpp"
#include "sessions/session_store.hpp"

namespace relay {

// Stores a session with `session_id` and `participants` (technician tech-1, device dev-1,
// created at 1700000000), replacing any session with that id.
inline void put_session(SessionStore& store, std::string_view session_id,
                        std::vector<RelayParticipant> participants = {}) {
  RelaySession session;
  session.session_id = std::string(session_id);
  session.technician_id = "tech-1";
  session.device_id = "dev-1";
  session.created_at = "1700000000";
  session.participants = std::move(participants);
  auto lock = lock_session_store(store);
  lock.sessions()[std::string(session_id)] = std::move(session);
}

// A copy of the session with `session_id`; a default session when there is none.
inline RelaySession stored_session(SessionStore& store, std::string_view session_id) {
  auto lock = lock_session_store(store);
  const RelaySession* session = lock.find(session_id);
  return session ? clone_session(*session) : RelaySession{};
}

}  // namespace relay
