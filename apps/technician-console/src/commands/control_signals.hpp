// The five control subcommands, which each post one signal of a fixed kind to one recipient.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/value.hpp>

#include "cli/option_binding.hpp"
#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console {

struct RequestFrame {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string token;
  bool operator==(const RequestFrame&) const = default;
};

struct MouseMove {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string token;
  bool operator==(const MouseMove&) const = default;
};

struct MouseClick {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string button;
  std::string token;
  bool operator==(const MouseClick&) const = default;
};

struct KeyText {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string text;
  std::string token;
  bool operator==(const KeyText&) const = default;
};

struct KeyPress {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string key;
  std::string token;
  bool operator==(const KeyPress&) const = default;
};

// Each: --relay, --session-id, --participant-id, --to-participant-id, then its own options
// (none; --x and --y, signed 32-bit; --button, default "left"; --text; --key), then --token;
// each bound to the field of the same name.
[[nodiscard]] const OptionList<RequestFrame>& request_frame_options();
[[nodiscard]] const OptionList<MouseMove>& mouse_move_options();
[[nodiscard]] const OptionList<MouseClick>& mouse_click_options();
[[nodiscard]] const OptionList<KeyText>& key_text_options();
[[nodiscard]] const OptionList<KeyPress>& key_press_options();

// Each builds its payload from its options and posts it with send_control_signal to
// --to-participant-id; request-frame reads the system clock once.
[[nodiscard]] Result<void> run_request_frame(HttpClient& client, const RequestFrame& options);
[[nodiscard]] Result<void> run_mouse_move(HttpClient& client, const MouseMove& options);
[[nodiscard]] Result<void> run_mouse_click(HttpClient& client, const MouseClick& options);
[[nodiscard]] Result<void> run_key_text(HttpClient& client, const KeyText& options);
[[nodiscard]] Result<void> run_key_press(HttpClient& client, const KeyPress& options);

// Posts one signal from `participant_id` to `recipient` (nullopt: to nobody in particular) on
// the session's signals route under the relay base (trailing '/' removed), and prints
// "signal_count={n}" with the length of the relay's reply list. Errors, each over its cause:
// "failed to send signal {kind}" when the request cannot be sent; "signal {kind} was rejected"
// for a status from 400 to 599; "relay signal response was invalid" when the reply body cannot
// be read or is not a list of signals.
[[nodiscard]] Result<void> send_control_signal(HttpClient& client, std::string_view relay_base,
                                               std::string_view session_id,
                                               std::string_view participant_id,
                                               std::string_view kind, jsonrec::Value payload,
                                               std::optional<std::string> recipient,
                                               std::string_view token);

// `request-frame` with the clock read as `now`: posts "capture.request" with requestedAt taken
// from `now`. run_request_frame calls it with the system clock's reading.
[[nodiscard]] Result<void> run_request_frame_at(HttpClient& client, const RequestFrame& options,
                                                std::chrono::system_clock::time_point now);

}  // namespace console
