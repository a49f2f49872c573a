// What the join and leave tests share: request bodies and a compact view of the participants a
// session or a reply shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <json_records/record.hpp>

#include "sessions/api_records.hpp"

namespace relay {

// The grant secret, callback secret and session of every join and leave test.
inline constexpr std::string_view kSecret = "grant-secret";
inline constexpr std::string_view kCallbackSecret = "callback-secret";
inline constexpr std::string_view kSession = "s-1";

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
