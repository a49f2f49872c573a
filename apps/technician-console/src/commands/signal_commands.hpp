// The seven subcommands on a session's signal stream: posting signals, the five control
// signals, and polling with frame saving.
#pragma once

#include "cli/cli.hpp"
#include "util/error.hpp"
#include "http/http_client.hpp"

namespace console {

// Each performs its subcommand with the run's client and prints its result lines; the error
// carries the subcommand's message over its causes.
[[nodiscard]] Result<void> run_send_signal(HttpClient& client, const SendSignal& options);
[[nodiscard]] Result<void> run_poll_signals(HttpClient& client, const PollSignals& options);
[[nodiscard]] Result<void> run_request_frame(HttpClient& client, const RequestFrame& options);
[[nodiscard]] Result<void> run_mouse_move(HttpClient& client, const MouseMove& options);
[[nodiscard]] Result<void> run_mouse_click(HttpClient& client, const MouseClick& options);
[[nodiscard]] Result<void> run_key_text(HttpClient& client, const KeyText& options);
[[nodiscard]] Result<void> run_key_press(HttpClient& client, const KeyPress& options);

}  // namespace console
