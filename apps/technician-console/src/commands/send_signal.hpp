// `send-signal`: one signal of any kind with a JSON payload from the command line or a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/value.hpp>

#include "cli/option_binding.hpp"
#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console {

struct SendSignal {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string kind;
  std::string payload;
  std::optional<std::string> to_participant_id;  // absent: addressed to nobody
  std::string token;
  bool operator==(const SendSignal&) const = default;
};

// --relay, --session-id, --participant-id, --kind, --payload, an optional --to-participant-id
// without default, which when not given leaves the recipient absent, and --token; each bound to
// the field of the same name.
[[nodiscard]] const OptionList<SendSignal>& send_signal_options();

// Posts one signal of the given kind with the payload read by read_signal_payload, before
// anything is sent, and prints "signal_count={n}". Errors: the payload's; "relay signal request
// failed", "relay signal request was rejected" or "relay signal response was invalid" over the
// failed step's error.
[[nodiscard]] Result<void> run_send_signal(HttpClient& client, const SendSignal& options);

// `result` unchanged on success; otherwise its error under "failed to read signal payload file
// {path}", the path as written after '@'.
[[nodiscard]] Result<std::string> wrap_payload_file_error(Result<std::string> result,
                                                          std::string_view path);

// The payload that `--payload` names: its text, or, when it begins with '@', the whole content
// of the file whose path follows (read as UTF-8, nothing stripped), parsed as exactly one JSON
// value with only JSON white space around it. Errors: "failed to read signal payload file
// {path after '@'}" over the file system's reason or the UTF-8 failure; "signal payload must be
// valid JSON" over the reader's message and position.
[[nodiscard]] Result<jsonrec::Value> read_signal_payload(std::string_view payload_option);

}  // namespace console
