// Running a subcommand's handler with what it prints kept apart from the test's own output.
#include "support/command_run.hpp"

#include <utility>

#include "support/stdout_capture.hpp"

namespace console_test {

CommandRun run_capturing(const std::function<console::Result<void>()>& call) {
  CommandRun run;
  run.output = capture_stdout([&] { run.result = call(); });
  return run;
}

CommandRun run_scripted(console::Result<console::HttpReply> reply, const CommandCall& call) {
  RecordingHttpClient client({std::move(reply)});
  CommandRun run = run_capturing([&] { return call(client); });
  run.requests = client.requests;
  return run;
}

}  // namespace console_test
