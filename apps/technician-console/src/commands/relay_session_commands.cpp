// The `sessions`, `join` and `leave` subcommands: the relay's session list and membership.
#include "commands/relay_session_commands.hpp"

#include <string>
#include <utility>

#include "commands/base_url.hpp"
#include "commands/fetch_record.hpp"
#include "commands/shared_options.hpp"
#include "util/output.hpp"
#include "util/printable_text.hpp"

namespace console {
namespace {

// Prints one header line per session, then its participants and then its transfers, each indented
// by two spaces. Every text field passes through printable, while counts and sizes are plain
// decimals. For example, a session with two participants and one transfer prints four lines, and
// its header ends with "participants=2".
void print_relay_session(const RelaySession& session) {
  print_line("session=" + printable(session.session_id) + " technician=" +
             printable(session.technician_id) + " device=" + printable(session.device_id) +
             " participants=" + std::to_string(session.participants.size()));
  // Participant lines always come before transfer lines, whatever order the reply mixed them in;
  // each group keeps the reply's order.
  for (const RelayParticipant& participant : session.participants) {
    print_line("  participant=" + printable(participant.participant_id) +
               " role=" + printable(participant.role) + " status=" + printable(participant.status));
  }
  for (const RelayTransfer& transfer : session.transfers) {
    print_line(
        "  transfer=" + printable(transfer.transfer_id) + " file=" + printable(transfer.file_name) +
        " direction=" + printable(transfer.direction) +
        " bytes=" + std::to_string(transfer.size_bytes) + " status=" + printable(transfer.status));
  }
}

// Join and Leave have the same five field names, so one template builds both option lists in the
// same order: relay, session id, participant id, role, token.
template <class Options>
OptionList<Options> participant_action_options() {
  return {relay_option(&Options::relay), session_id_option(&Options::session_id),
          participant_id_option(&Options::participant_id), role_option(&Options::role),
          token_option(&Options::token)};
}

}  // namespace

const OptionList<Sessions>& sessions_options() {
  static const OptionList<Sessions> options{relay_option(&Sessions::relay)};
  return options;
}

const OptionList<Join>& join_options() {
  // A function-local static is built once, on the first call, and the returned reference stays
  // valid for the rest of the process.
  static const OptionList<Join> options = participant_action_options<Join>();
  return options;
}

const OptionList<Leave>& leave_options() {
  static const OptionList<Leave> options = participant_action_options<Leave>();
  return options;
}

void print_relay_sessions(const RelaySessionList& list) {
  // An empty list still prints one line, so the command never ends with no output.
  if (list.sessions.empty()) {
    print_line("no relay sessions");
    return;
  }
  for (const RelaySession& session : list.sessions) print_relay_session(session);
}

Result<void> run_sessions(HttpClient& client, const Sessions& options) {
  // A GET with an empty body, sent to the trimmed relay base plus "/sessions".
  HttpRequest request{HttpMethod::kGet, trim_base_url(options.relay) + "/sessions", {}};
  const RequestMessages messages{"relay sessions request failed",
                                 "relay sessions request was rejected",
                                 "relay sessions payload was invalid"};
  Result<RelaySessionList> list = fetch_record(client, request, messages, &read_relay_session_list);
  // A failed fetch returns here, before print_relay_sessions is reached, so a failure prints
  // nothing.
  if (!list) return tl::unexpected(std::move(list.error()));
  print_relay_sessions(*list);
  return {};
}

Result<void> send_participant_action(HttpClient& client, std::string_view relay,
                                     std::string_view session_id, std::string_view participant_id,
                                     std::string_view role, std::string_view token,
                                     std::string_view action) {
  // The leave action posts this same three-field JoinSessionRequest body as join does.
  const JoinSessionRequest body{std::string(participant_id), std::string(role), std::string(token)};
  HttpRequest request{HttpMethod::kPost, trim_base_url(relay), {}};
  request.url.append("/sessions/").append(session_id).append("/").append(action);
  write_join_session_request(request.json_body, body);

  // The action is copied into an owned string because a string_view cannot be joined to a literal
  // with +.
  const std::string action_text(action);
  const RequestMessages messages{"relay " + action_text + " request failed",
                                 "relay " + action_text + " request was rejected",
                                 "relay session payload was invalid"};
  // The third message is the same for both actions; only the first two name the action.
  Result<RelaySession> session = fetch_record(client, request, messages, &read_relay_session);
  if (!session) return tl::unexpected(std::move(session.error()));
  // Only the session id and the participant count are printed, not the participant lines that
  // print_relay_session would give.
  print_line("session=" + printable(session->session_id) +
             " participants=" + std::to_string(session->participants.size()));
  return {};
}

Result<void> run_join(HttpClient& client, const Join& options) {
  return send_participant_action(client, options.relay, options.session_id, options.participant_id,
                                 options.role, options.token, "join");
}

// The only difference from run_join is the action segment of the URL and the wording of the
// messages.
Result<void> run_leave(HttpClient& client, const Leave& options) {
  return send_participant_action(client, options.relay, options.session_id, options.participant_id,
                                 options.role, options.token, "leave");
}

}  // namespace console
