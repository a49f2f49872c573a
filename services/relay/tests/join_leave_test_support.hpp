// What the join and leave tests share: grants, request bodies, a compact view of the
// participants a reply shows, and environment variables set for one test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json_records/record.hpp>

#include "api_records.hpp"
#include "grant_claims.hpp"
#include "grant_test_tokens.hpp"

namespace relay {

// Far enough ahead never to expire while the tests run.
inline constexpr std::string_view kFarFuture = "2999-01-01T00:00:00Z";

// A correctly signed grant under `secret` for the session, participant and role, without
// capabilities (join and leave need none).
inline std::string grant_for(std::string_view secret, std::string_view session_id,
                             std::string_view participant_id, std::string_view role,
                             std::string_view expires_at = kFarFuture) {
  return make_grant_token(secret, SessionGrantClaims{std::string(session_id),
                                                     std::string(participant_id),
                                                     std::string(role), {},
                                                     std::string(expires_at)});
}

// A JoinSessionRequest body as compact JSON.
inline std::string join_body(std::string_view participant_id, std::string_view role,
                             std::string_view token) {
  return jsonrec::to_json_text(
      JoinSessionRequest{std::string(participant_id), std::string(role), std::string(token)},
      jsonrec::Layout::compact);
}

// Each participant of a session as "id/role/status", in list order.
inline std::vector<std::string> participant_states(const RelaySession& session) {
  std::vector<std::string> states;
  for (const RelayParticipant& p : session.participants) {
    states.push_back(p.participant_id + "/" + p.role + "/" + p.status);
  }
  return states;
}

// The participant states of a RelaySession reply body; a single "unreadable: ..." entry when the
// body is not a RelaySession.
inline std::vector<std::string> replied_participant_states(std::string_view body) {
  auto session = jsonrec::read_json<RelaySession>(body);
  if (!session) return {"unreadable: " + session.error().display()};
  return participant_states(*session);
}

// Sets (a value) or unsets (nothing) each variable for the life of the object, then puts every
// one back as it was.
class ScopedEnvironment {
 public:
  using Settings = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit ScopedEnvironment(const Settings& settings) {
    for (const auto& [name, value] : settings) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      apply(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  Settings saved_;
};

}  // namespace relay
