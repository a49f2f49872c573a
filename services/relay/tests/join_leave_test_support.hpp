// What the join and leave tests share: grants, request bodies and a compact view of the
// participants a reply shows.
#pragma once

#include <string>
#include <string_view>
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

}  // namespace relay
