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

void print_relay_session(const RelaySession& session) {
  print_line("session=" + printable(session.session_id) + " technician=" +
             printable(session.technician_id) + " device=" + printable(session.device_id) +
             " participants=" + std::to_string(session.participants.size()));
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

std::vector<OptionDecl> participant_action_options() {
  return {relay_option(), session_id_option(), participant_id_option(), role_option(),
          token_option()};
}

}  // namespace

std::vector<OptionDecl> declare_sessions() { return {relay_option()}; }
std::vector<OptionDecl> declare_join() { return participant_action_options(); }
std::vector<OptionDecl> declare_leave() { return participant_action_options(); }

// Braced initialisation evaluates in order, so fields are read in declared order.
Sessions read_sessions(MatchReader& reader) { return Sessions{reader.text("relay")}; }

Join read_join(MatchReader& reader) {
  return Join{reader.text("relay"), reader.text("session_id"), reader.text("participant_id"),
              reader.text("role"), reader.text("token")};
}

Leave read_leave(MatchReader& reader) {
  return Leave{reader.text("relay"), reader.text("session_id"), reader.text("participant_id"),
               reader.text("role"), reader.text("token")};
}

void print_relay_sessions(const RelaySessionList& list) {
  if (list.sessions.empty()) {
    print_line("no relay sessions");
    return;
  }
  for (const RelaySession& session : list.sessions) print_relay_session(session);
}

Result<void> run_sessions(HttpClient& client, const Sessions& options) {
  HttpRequest request{HttpMethod::kGet, trim_base_url(options.relay) + "/sessions", {}};
  const RequestMessages messages{"relay sessions request failed",
                                 "relay sessions request was rejected",
                                 "relay sessions payload was invalid"};
  Result<RelaySessionList> list = fetch_record(client, request, messages, &read_relay_session_list);
  if (!list) return tl::unexpected(std::move(list.error()));
  print_relay_sessions(*list);
  return {};
}

Result<void> send_participant_action(HttpClient& client, std::string_view relay,
                                     std::string_view session_id, std::string_view participant_id,
                                     std::string_view role, std::string_view token,
                                     std::string_view action) {
  const JoinSessionRequest body{std::string(participant_id), std::string(role), std::string(token)};
  HttpRequest request{HttpMethod::kPost, trim_base_url(relay), {}};
  request.url.append("/sessions/").append(session_id).append("/").append(action);
  write_join_session_request(request.json_body, body);

  const std::string action_text(action);
  const RequestMessages messages{"relay " + action_text + " request failed",
                                 "relay " + action_text + " request was rejected",
                                 "relay session payload was invalid"};
  Result<RelaySession> session = fetch_record(client, request, messages, &read_relay_session);
  if (!session) return tl::unexpected(std::move(session.error()));
  print_line("session=" + printable(session->session_id) +
             " participants=" + std::to_string(session->participants.size()));
  return {};
}

Result<void> run_join(HttpClient& client, const Join& options) {
  return send_participant_action(client, options.relay, options.session_id, options.participant_id,
                                 options.role, options.token, "join");
}

Result<void> run_leave(HttpClient& client, const Leave& options) {
  return send_participant_action(client, options.relay, options.session_id, options.participant_id,
                                 options.role, options.token, "leave");
}

}  // namespace console
