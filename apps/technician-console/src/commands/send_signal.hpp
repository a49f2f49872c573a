// `send-signal`: one signal of any kind with a JSON payload from the command line or a file.
#pragma once

#include <string_view>

#include <json_records/value.hpp>

#include "util/error.hpp"

namespace console {

// The payload that `--payload` names: its text, or, when it begins with '@', the whole content
// of the file whose path follows (read as UTF-8, nothing stripped), parsed as exactly one JSON
// value with only JSON white space around it. Errors: "failed to read signal payload file
// {path after '@'}" over the file system's reason or the UTF-8 failure; "signal payload must be
// valid JSON" over the reader's message and position.
[[nodiscard]] Result<jsonrec::Value> read_signal_payload(std::string_view payload_option);

}  // namespace console
