// The `sessions`, `join` and `leave` subcommands: the relay's session list and membership.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/option_binding.hpp"
#include "http/http_client.hpp"
#include "records/relay_records.hpp"
#include "util/error.hpp"

namespace console {

struct Sessions {
  std::string relay;
  bool operator==(const Sessions&) const = default;
};

struct Join {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string role;
  std::string token;
  bool operator==(const Join&) const = default;
};

struct Leave {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string role;
  std::string token;
  bool operator==(const Leave&) const = default;
};

// --relay for `sessions`; --relay, --session-id, --participant-id, --role and --token for
// `join` and `leave` alike; each bound to the field of the same name.
[[nodiscard]] const OptionList<Sessions>& sessions_options();
[[nodiscard]] const OptionList<Join>& join_options();
[[nodiscard]] const OptionList<Leave>& leave_options();

// GETs "{relay}/sessions" and prints every session with its participants and transfers, or
// "no relay sessions". Errors: "relay sessions request failed", "relay sessions request was
// rejected" or "relay sessions payload was invalid" over the failed step's error; nothing is
// printed then.
[[nodiscard]] Result<void> run_sessions(HttpClient& client, const Sessions& options);

// Prints the session list's lines: per session its own line, then one line per participant and
// one per transfer, in reply order.
void print_relay_sessions(const RelaySessionList& list);

// POSTs the join body (participant id, role, token) to "{relay}/sessions/{session_id}/{action}"
// and prints "session={id} participants={count}" from the returned session. The ids and the
// action go in unchanged. Errors: "relay {action} request failed", "relay {action} request was
// rejected" or "relay session payload was invalid" over the failed step's error.
[[nodiscard]] Result<void> send_participant_action(HttpClient& client, std::string_view relay,
                                                   std::string_view session_id,
                                                   std::string_view participant_id,
                                                   std::string_view role, std::string_view token,
                                                   std::string_view action);

// send_participant_action with the action "join" or "leave".
[[nodiscard]] Result<void> run_join(HttpClient& client, const Join& options);
[[nodiscard]] Result<void> run_leave(HttpClient& client, const Leave& options);

}  // namespace console
