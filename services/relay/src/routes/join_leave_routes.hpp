// Join and leave: a participant's entry in a session, and the callbacks its change causes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "callbacks/callback_config.hpp"
#include "server/http_request.hpp"
#include "sessions/api_records.hpp"
#include "sessions/session_store.hpp"

namespace relay {

inline constexpr std::string_view kParticipantConnected = "connected";
inline constexpr std::string_view kParticipantDisconnected = "disconnected";

// True when at least one entry's status is exactly "connected"; stops at the first.
[[nodiscard]] bool any_participant_connected(const std::vector<RelayParticipant>& participants);

// The number of entries whose status is exactly "connected".
[[nodiscard]] std::size_t count_connected(const std::vector<RelayParticipant>& participants);

// Marks `participant_id` connected in `participants`: the first entry with that id (compared
// byte for byte) gets status "connected" and keeps its role and joined_at; without one, a new
// connected entry with `role` and `joined_at` is appended, so an id never occurs twice.
void mark_joined(std::vector<RelayParticipant>& participants, std::string_view participant_id,
                 std::string_view role, std::string joined_at);

// Marks the first entry with `participant_id` disconnected, keeping it in the list with its role
// and joined_at. False, with nothing changed, when there is no such entry.
[[nodiscard]] bool mark_left(std::vector<RelayParticipant>& participants,
                             std::string_view participant_id);

// POST /sessions/{id}/join and /leave. The router cuts `session_id` from the path (not decoded;
// possibly empty); the view points into request.target. `callbacks` is nullptr when callbacks
// are off. Each answers the request exactly once.
void handle_join(HttpRequest& request, SessionStore& store, const CallbackConfig* callbacks,
                 std::string_view session_id);
void handle_leave(HttpRequest& request, SessionStore& store, const CallbackConfig* callbacks,
                  std::string_view session_id);

}  // namespace relay
