// The five control subcommands, which each post one signal of a fixed kind to one recipient.
#include "commands/control_signals.hpp"

#include <utility>

#include "commands/shared_options.hpp"
#include "commands/signal_post.hpp"
#include "records/relay_records.hpp"
#include "records/signal_payloads.hpp"

namespace console {
namespace {

// Default text for --button; bind_option needs default text that lives as long as the process,
// which a view over a literal does.
constexpr std::string_view kDefaultButton = "left";

// The options every control subcommand declares, with its own `middle` after the recipient.
template <class Options>
OptionList<Options> control_options(OptionList<Options> middle) {
  // The order here is the declared order: relay, session, participant, recipient, then the
  // command's own options, then token. Help shows this order, and read_options fills fields in it,
  // so it also decides which missing option is the one reported.
  OptionList<Options> options{relay_option(&Options::relay),
                              session_id_option(&Options::session_id),
                              participant_id_option(&Options::participant_id),
                              to_participant_id_option(&Options::to_participant_id)};
  // `middle` is taken by value, so its bindings are moved into place rather than copied.
  for (BoundOption<Options>& option : middle) options.push_back(std::move(option));
  options.push_back(token_option(&Options::token));
  return options;
}

}  // namespace

const OptionList<RequestFrame>& request_frame_options() {
  // A function-local static is built once, on the first call, and that initialisation is
  // thread-safe; declaring the command line and reading its matches back both get this same list.
  static const OptionList<RequestFrame> options = control_options<RequestFrame>({});
  return options;
}

const OptionList<MouseMove>& mouse_move_options() {
  // Both fields are std::int32_t with no default and are not optional, so --x and --y are required
  // signed 32-bit options.
  static const OptionList<MouseMove> options = control_options<MouseMove>(
      {bind_option("x", &MouseMove::x), bind_option("y", &MouseMove::y)});
  return options;
}

const OptionList<MouseClick>& mouse_click_options() {
  // A plain std::string field with default text: when --button is not given the field reads "left"
  // rather than the command failing.
  static const OptionList<MouseClick> options =
      control_options<MouseClick>({bind_option("button", &MouseClick::button, kDefaultButton)});
  return options;
}

const OptionList<KeyText>& key_text_options() {
  static const OptionList<KeyText> options =
      control_options<KeyText>({bind_option("text", &KeyText::text)});
  return options;
}

const OptionList<KeyPress>& key_press_options() {
  static const OptionList<KeyPress> options =
      control_options<KeyPress>({bind_option("key", &KeyPress::key)});
  return options;
}

Result<void> send_control_signal(HttpClient& client, std::string_view relay_base,
                                 std::string_view session_id, std::string_view participant_id,
                                 std::string_view kind, jsonrec::Value payload,
                                 std::optional<std::string> recipient, std::string_view token) {
  // Control commands pass their std::string to_participant_id, which converts to an engaged
  // optional, so their signals always name a recipient.
  const CreateSignalRequest request{std::string(participant_id), std::move(recipient),
                                    std::string(kind), std::move(payload), std::string(token)};
  // Each message names the kind; for example kind "capture.request" gives "failed to send signal
  // capture.request" and "signal capture.request was rejected".
  const RequestMessages messages{"failed to send signal " + std::string(kind),
                                 "signal " + std::string(kind) + " was rejected",
                                 std::string(kSignalResponseInvalid)};
  return post_signal(client, relay_base, session_id, request, messages);
}

Result<void> run_request_frame_at(HttpClient& client, const RequestFrame& options,
                                  std::chrono::system_clock::time_point now) {
  // The payload's time comes only from `now`, so a given `now` always gives the same request.
  return send_control_signal(client, options.relay, options.session_id, options.participant_id,
                             kCaptureRequestKind, capture_request_payload(now),
                             options.to_participant_id, options.token);
}

Result<void> run_request_frame(HttpClient& client, const RequestFrame& options) {
  // The clock is read here once, and that one reading is passed down.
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
