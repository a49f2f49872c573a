// One run of the console: command line, the run's HTTP client, one subcommand, exit status.
#include "run.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include "cli/cli_parse.hpp"
#include "http/curl_http_client.hpp"
#include "error_report.hpp"
#include "util/output.hpp"
#include "commands/overview_command.hpp"
#include "commands/relay_session_commands.hpp"
#include "commands/signal_commands.hpp"
#include "commands/transfer_command.hpp"

namespace console {
namespace {

// Each alternative of CliCommand names its handler; a new subcommand without one does not build.
struct CommandHandlers {
  HttpClient& client;

  Result<void> operator()(const Overview& o) const { return run_overview(client, o); }
  Result<void> operator()(const Sessions& o) const { return run_sessions(client, o); }
  Result<void> operator()(const Join& o) const { return run_join(client, o); }
  Result<void> operator()(const Leave& o) const { return run_leave(client, o); }
  Result<void> operator()(const RequestTransfer& o) const {
    return run_request_transfer(client, o);
  }
  Result<void> operator()(const SendSignal& o) const { return run_send_signal(client, o); }
  Result<void> operator()(const PollSignals& o) const { return run_poll_signals(client, o); }
  Result<void> operator()(const RequestFrame& o) const { return run_request_frame(client, o); }
  Result<void> operator()(const MouseMove& o) const { return run_mouse_move(client, o); }
  Result<void> operator()(const MouseClick& o) const { return run_mouse_click(client, o); }
  Result<void> operator()(const KeyText& o) const { return run_key_text(client, o); }
  Result<void> operator()(const KeyPress& o) const { return run_key_press(client, o); }
};

Result<std::unique_ptr<HttpClient>> make_default_client() {
  return make_curl_http_client(HttpLimits{});
}

}  // namespace

Result<void> dispatch_command(HttpClient& client, const CliCommand& command) {
  return std::visit(CommandHandlers{client}, command);
}

Result<void> run_cli(const Cli& cli, const HttpClientFactory& make_client) {
  Result<std::unique_ptr<HttpClient>> client = make_client();
  if (!client) {
    return tl::unexpected(
        with_context(std::move(client.error()), "failed to build pelorin HTTP client"));
  }
  return dispatch_command(**client, cli.command);
}

int run_console(int argc, const char* const* argv) {
  // Before any output, help included: a closed pipe must not end the run by a signal.
  ignore_broken_pipe_signal();
  std::variant<Cli, CliExit> parsed = parse_command_line(argc, argv);
  if (const CliExit* exit = std::get_if<CliExit>(&parsed)) {
    std::FILE* stream = exit->stream == OutputStream::kStdout ? stdout : stderr;
    std::fputs(exit->text.c_str(), stream);
    std::fflush(stream);
    return exit->exit_status;
  }
  Result<void> outcome = run_cli(std::get<Cli>(parsed), &make_default_client);
  if (outcome) return kSuccessExitStatus;
  const std::string report = format_error_report(outcome.error());
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  return kFailureExitStatus;
}

}  // namespace console
