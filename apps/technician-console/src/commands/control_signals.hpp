// The five control subcommands, which each post one signal of a fixed kind to one recipient.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <json_records/value.hpp>

#include "cli/cli.hpp"
#include "util/error.hpp"
#include "http/http_client.hpp"

namespace console {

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
