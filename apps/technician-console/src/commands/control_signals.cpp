// The five control subcommands, which each post one signal of a fixed kind to one recipient.
#include "commands/control_signals.hpp"

#include <utility>

#include "commands/shared_options.hpp"
#include "commands/signal_post.hpp"
#include "records/relay_records.hpp"
#include "records/signal_payloads.hpp"

namespace console {
namespace {

constexpr std::string_view kDefaultButton = "left";

// The options every control subcommand declares, with its own `middle` after the recipient.
std::vector<OptionDecl> control_options(std::vector<OptionDecl> middle) {
  std::vector<OptionDecl> options{relay_option(), session_id_option(), participant_id_option(),
                                  to_participant_id_option()};
  for (OptionDecl& option : middle) options.push_back(std::move(option));
  options.push_back(token_option());
  return options;
}

}  // namespace

std::vector<OptionDecl> declare_request_frame() { return control_options({}); }

std::vector<OptionDecl> declare_mouse_move() {
  return control_options({make_option("x", ValueType::kSigned32, OptionNeed::kRequired),
                          make_option("y", ValueType::kSigned32, OptionNeed::kRequired)});
}

std::vector<OptionDecl> declare_mouse_click() {
  return control_options({text_option("button", OptionNeed::kDefault, kDefaultButton)});
}

std::vector<OptionDecl> declare_key_text() { return control_options({text_option("text")}); }

std::vector<OptionDecl> declare_key_press() { return control_options({text_option("key")}); }

// Braced initialisation evaluates in order, so fields are read in declared order.
RequestFrame read_request_frame(MatchReader& r) {
  return RequestFrame{r.text("relay"), r.text("session_id"), r.text("participant_id"),
                      r.text("to_participant_id"), r.text("token")};
}

MouseMove read_mouse_move(MatchReader& r) {
  return MouseMove{r.text("relay"),
                   r.text("session_id"),
                   r.text("participant_id"),
                   r.text("to_participant_id"),
                   r.required<std::int32_t>("x"),
                   r.required<std::int32_t>("y"),
                   r.text("token")};
}

MouseClick read_mouse_click(MatchReader& r) {
  return MouseClick{r.text("relay"),          r.text("session_id"),
                    r.text("participant_id"), r.text("to_participant_id"),
                    r.text("button"),         r.text("token")};
}

KeyText read_key_text(MatchReader& r) {
  return KeyText{r.text("relay"),          r.text("session_id"),
                 r.text("participant_id"), r.text("to_participant_id"),
                 r.text("text"),           r.text("token")};
}

KeyPress read_key_press(MatchReader& r) {
  return KeyPress{
      r.text("relay"), r.text("session_id"), r.text("participant_id"), r.text("to_participant_id"),
      r.text("key"),   r.text("token")};
}

Result<void> send_control_signal(HttpClient& client, std::string_view relay_base,
                                 std::string_view session_id, std::string_view participant_id,
                                 std::string_view kind, jsonrec::Value payload,
                                 std::optional<std::string> recipient, std::string_view token) {
  const CreateSignalRequest request{std::string(participant_id), std::move(recipient),
                                    std::string(kind), std::move(payload), std::string(token)};
  const RequestMessages messages{"failed to send signal " + std::string(kind),
                                 "signal " + std::string(kind) + " was rejected",
                                 std::string(kSignalResponseInvalid)};
  return post_signal(client, relay_base, session_id, request, messages);
}

Result<void> run_request_frame_at(HttpClient& client, const RequestFrame& options,
                                  std::chrono::system_clock::time_point now) {
  return send_control_signal(client, options.relay, options.session_id, options.participant_id,
                             kCaptureRequestKind, capture_request_payload(now),
                             options.to_participant_id, options.token);
}

Result<void> run_request_frame(HttpClient& client, const RequestFrame& options) {
  return run_request_frame_at(client, options, std::chrono::system_clock::now());
}

Result<void> run_mouse_move(HttpClient& client, const MouseMove& options) {
  return send_control_signal(client, options.relay, options.session_id, options.participant_id,
                             kMouseMoveKind, mouse_move_payload(options.x, options.y),
                             options.to_participant_id, options.token);
}

Result<void> run_mouse_click(HttpClient& client, const MouseClick& options) {
  return send_control_signal(client, options.relay, options.session_id, options.participant_id,
                             kMouseClickKind, mouse_click_payload(options.button),
                             options.to_participant_id, options.token);
}

Result<void> run_key_text(HttpClient& client, const KeyText& options) {
  return send_control_signal(client, options.relay, options.session_id, options.participant_id,
                             kKeyTextKind, key_text_payload(options.text),
                             options.to_participant_id, options.token);
}

Result<void> run_key_press(HttpClient& client, const KeyPress& options) {
  return send_control_signal(client, options.relay, options.session_id, options.participant_id,
                             kKeyPressKind, key_press_payload(options.key),
                             options.to_participant_id, options.token);
}

}  // namespace console
