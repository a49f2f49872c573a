// What the transfer and signal route tests share: a grant secret set for the duration of a
// test, grants, request bodies, in-memory requests whose reply is captured, and a store setup.
#pragma once

#include <stdlib.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json_records/record.hpp>

#include "api_records.hpp"
#include "grant_claims.hpp"
#include "grant_test_tokens.hpp"
#include "http_request.hpp"
#include "session_store.hpp"

namespace relay::signal_test {

inline constexpr std::string_view kSecret = "route-test-secret";
inline constexpr std::string_view kNotExpired = "2999-01-01T00:00:00Z";
inline constexpr std::string_view kExpired = "2000-01-01T00:00:00Z";

// Sets SESSION_SECRET to kSecret and clears the other grant secret variables, which would win
// over it; puts every one back as it was on destruction.
class ScopedGrantSecret {
 public:
  ScopedGrantSecret() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (const char* value = ::getenv(kNames[i])) saved_[i] = value;
      ::unsetenv(kNames[i]);
    }
    ::setenv("SESSION_SECRET", std::string(kSecret).c_str(), 1);
  }
  ~ScopedGrantSecret() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  ScopedGrantSecret(const ScopedGrantSecret&) = delete;
  ScopedGrantSecret& operator=(const ScopedGrantSecret&) = delete;

 private:
  static constexpr std::array<const char*, 4> kNames = {
      "SESSION_SECRET", "SESSION_SECRET_FILE", "RELAY_SESSION_SECRET",
      "RELAY_SESSION_SECRET_FILE"};
  std::array<std::optional<std::string>, 4> saved_;
};

// A grant signed with kSecret.
inline std::string grant(std::string_view session_id, std::string_view participant_id,
                         std::string_view role, std::vector<std::string> capabilities,
                         std::string_view expires_at = kNotExpired) {
  return make_grant_token(
      kSecret, SessionGrantClaims{std::string(session_id), std::string(participant_id),
                                  std::string(role), std::move(capabilities),
                                  std::string(expires_at)});
}

// A request for `target` whose one reply is appended to `replies`.
inline HttpRequest captured_request(std::string_view method, std::string_view target,
                                    std::string_view body, std::vector<HttpReply>& replies) {
  HttpRequest request;
  request.method = std::string(method);
  request.target = std::string(target);
  request.body = std::string(body);
  request.respond = [&replies](HttpReply reply) { replies.push_back(std::move(reply)); };
  return request;
}

// Puts a new, empty session with `session_id` into `store`.
inline void add_session(SessionStore& store, std::string_view session_id) {
  auto lock = lock_session_store(store);
  RelaySession session;
  session.session_id = std::string(session_id);
  session.technician_id = "tech";
  session.device_id = "device";
  session.created_at = "1700000000";
  lock.sessions().emplace(std::string(session_id), std::move(session));
}

// A copy of the session with `session_id`; a default session when there is none.
inline RelaySession stored_session(SessionStore& store, std::string_view session_id) {
  auto lock = lock_session_store(store);
  const RelaySession* session = lock.find(session_id);
  return session ? clone_session(*session) : RelaySession{};
}

// The error message of an error reply body; "unreadable: ..." when the body holds none.
inline std::string error_message(std::string_view body) {
  const auto value = jsonrec::read_json<jsonrec::Value>(body);
  if (!value) return "unreadable: " + value.error().display();
  const jsonrec::Value* error = value->find("error");
  if (!error || !error->as_string()) return "unreadable: no error text";
  return *error->as_string();
}

}  // namespace relay::signal_test
