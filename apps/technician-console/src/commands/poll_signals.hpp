// `poll-signals`: one poll of a session's signals, printing each and saving capture frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_binding.hpp"
#include "http/http_client.hpp"
#include "records/relay_records.hpp"
#include "util/error.hpp"

namespace console {

struct PollSignals {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::uint64_t after = 0;
  std::optional<std::filesystem::path> save_dir;  // absent: the default frame folder
  bool operator==(const PollSignals&) const = default;
};

// --relay, --session-id, --participant-id, --after (unsigned 64-bit, default "0") and an
// optional --save-dir (a path) without default, which when not given leaves the folder absent;
// each bound to the field of the same name.
[[nodiscard]] const OptionList<PollSignals>& poll_signals_options();

// Writes the default text of --after, the decimal rendering of 0, into `slot`.
void fill_after_default_text(std::string& slot);

// The process-wide default text of --after, filled on first use (at most once, also when first
// used from several threads) and shared by every declaration.
[[nodiscard]] std::string_view after_default_text();

// GETs the signals after `after` for the participant, settles the save directory, prints
// "next_sequence={n}" and then each signal's line, saving a capture frame's bytes before its
// line. Errors: "relay signal poll failed", "relay signal poll was rejected" or "relay signal
// poll payload was invalid" over the failed request step; the directory's and the frame's own
// messages; the lines printed before a failure stay printed.
[[nodiscard]] Result<void> run_poll_signals(HttpClient& client, const PollSignals& options);

// `result` unchanged on success; otherwise its error under "failed to create save directory
// {directory}".
[[nodiscard]] Result<void> wrap_save_directory_error(Result<void> result,
                                                     std::string_view directory);

// `result` unchanged on success; otherwise its error under "failed to write frame {path}".
[[nodiscard]] Result<void> wrap_frame_write_error(Result<void> result, std::string_view path);

// "signal={id} seq={sequence} from={sender} to={recipient or "broadcast"} kind={kind}
// at={created_at} payload={compact payload}".
[[nodiscard]] std::string signal_line(const RelaySignal& signal);

}  // namespace console
