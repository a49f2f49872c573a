// Join and leave: a participant's entry in a session, and the callbacks its change causes.
//
// Both handlers check in a fixed order (body 400, grant 401, session 404, and on leave the
// participant 404), so a request with several faults always gets the same answer, and a refused
// request changes nothing and calls nobody. The store lock spans only lookup, change and copy;
// callbacks run after it is released, on the copy's behalf, and the reply shows the copy.
#include "routes/join_leave_routes.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "callbacks/callbacks.hpp"
#include "grants/grant_token.hpp"
#include "process/timestamp.hpp"
#include "routes/record_replies.hpp"
#include "routes/replies.hpp"
#include "routes/request_body.hpp"
#include "sessions/session_store.hpp"

namespace relay {

namespace {

constexpr std::string_view kParticipantNotFound = "participant not found";

bool is_connected(const RelayParticipant& participant) {
  return participant.status == kParticipantConnected;
}

// Where `participant_id` stands in `participants`, or their size when it is not there.
std::size_t participant_index(const std::vector<RelayParticipant>& participants,
                              std::string_view participant_id) {
  return static_cast<std::size_t>(std::find_if(participants.begin(), participants.end(),
                                               [&](const RelayParticipant& entry) {
                                                 return entry.participant_id == participant_id;
                                               }) -
                                  participants.begin());
}

RelayParticipant* find_participant(std::vector<RelayParticipant>& participants,
                                   std::string_view participant_id) {
  const std::size_t index = participant_index(participants, participant_id);
  return index == participants.size() ? nullptr : &participants[index];
}

bool holds_participant(const std::vector<RelayParticipant>& participants,
                       std::string_view participant_id) {
  return participant_index(participants, participant_id) < participants.size();
}

// The body, checked against the grant for the path's session; answers the request and gives
// nothing when either check fails.
std::optional<JoinSessionRequest> read_granted_body(HttpRequest& request,
                                                    std::string_view session_id) {
  auto body = read_join_request(request);
  if (!body) {
    respond_error(request, kStatusBadRequest, body.error());
    return std::nullopt;
  }
  auto claims = verify_grant(body->token, session_id, body->participant_id, body->role);
  if (!claims) {
    respond_error(request, kStatusUnauthorized, claims.error());
    return std::nullopt;
  }
  return std::move(*body);
}

}  // namespace

bool any_participant_connected(const std::vector<RelayParticipant>& participants) {
  return std::any_of(participants.begin(), participants.end(), is_connected);
}

std::size_t count_connected(const std::vector<RelayParticipant>& participants) {
  return static_cast<std::size_t>(
      std::count_if(participants.begin(), participants.end(), is_connected));
}

void mark_joined(std::vector<RelayParticipant>& participants, std::string_view participant_id,
                 std::string_view role, std::string joined_at) {
  if (RelayParticipant* entry = find_participant(participants, participant_id)) {
    entry->status = kParticipantConnected;
    return;
  }
  participants.push_back(RelayParticipant{std::string(participant_id), std::string(role),
                                          std::move(joined_at),
                                          std::string(kParticipantConnected)});
}

bool mark_left(std::vector<RelayParticipant>& participants, std::string_view participant_id) {
  RelayParticipant* entry = find_participant(participants, participant_id);
  if (entry == nullptr) return false;
  entry->status = kParticipantDisconnected;
  return true;
}

void handle_join(HttpRequest& request, SessionStore& store, const CallbackConfig* callbacks,
                 std::string_view session_id) {
  auto body = read_granted_body(request, session_id);
  if (!body) return;
  RelaySession copy;
  std::size_t connected = 0;
  {
    auto lock = lock_session_store(store);
    RelaySession* session = lock.find(session_id);
    if (session == nullptr) return respond_error(request, kStatusNotFound, kSessionNotFound);
    mark_joined(session->participants, body->participant_id, body->role, current_timestamp());
    connected = count_connected(session->participants);
    copy = clone_session(*session);
  }
  if (callbacks != nullptr) {
    notify_participant_change(*callbacks, session_id, body->participant_id, body->role, "connect");
    if (connected == 1) notify_recording_start(*callbacks, session_id);
  }
  respond_session(request, copy);
}

void handle_leave(HttpRequest& request, SessionStore& store, const CallbackConfig* callbacks,
                  std::string_view session_id) {
  auto body = read_granted_body(request, session_id);
  if (!body) return;
  RelaySession copy;
  bool anyone_connected = false;
  {
    auto lock = lock_session_store(store);
    const RelaySession* found = lock.find_to_read(session_id);
    if (found == nullptr) return respond_error(request, kStatusNotFound, kSessionNotFound);
    if (!holds_participant(found->participants, body->participant_id)) {
      return respond_error(request, kStatusNotFound, kParticipantNotFound);
    }
    RelaySession& session = lock.change(*found);
    (void)mark_left(session.participants, body->participant_id);  // held: checked above
    anyone_connected = any_participant_connected(session.participants);
    copy = clone_session(session);
  }
  if (callbacks != nullptr) {
    notify_participant_change(*callbacks, session_id, body->participant_id, body->role,
                              "disconnect");
    if (!anyone_connected) notify_recording_complete(*callbacks, session_id);
  }
  respond_session(request, copy);
}

}  // namespace relay
