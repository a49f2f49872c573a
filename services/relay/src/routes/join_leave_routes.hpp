// Join and leave: a participant's entry in a session, and the callbacks its change causes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sessions/api_records.hpp"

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

}  // namespace relay
