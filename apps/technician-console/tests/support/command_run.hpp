// Running a subcommand's handler with what it prints kept apart from the test's own output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "http/http_client.hpp"
#include "support/recording_http_client.hpp"
#include "util/error.hpp"

namespace console_test {

// What one run of a handler gave.
struct CommandRun {
  console::Result<void> result;
  std::string output;  // everything the call wrote to the standard output stream
  std::vector<console::HttpRequest> requests;  // what a scripted client was asked; else empty
};

// Runs `call`, keeping its result and its output.
CommandRun run_capturing(const std::function<console::Result<void>()>& call);

// Runs `call` with a RecordingHttpClient whose one scripted answer is `reply`, keeping its
// result, its output and the requests it made.
CommandRun run_scripted(console::Result<console::HttpReply> reply, const CommandCall& call);

}  // namespace console_test
