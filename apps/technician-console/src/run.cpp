// One run of the console: command line, the run's HTTP client, one subcommand, exit status.
#include "run.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "command_line.hpp"
#include "error_report.hpp"
#include "http/curl_http_client.hpp"
#include "util/output.hpp"

namespace console {
namespace {

Result<std::unique_ptr<HttpClient>> make_default_client() {
  return make_curl_http_client(HttpLimits{});
}

void write_and_flush(const std::string& text, std::FILE* stream) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

}  // namespace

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
  ParseResult<Cli> parsed = parse_command_line(argc, argv);
  if (!parsed) {
    const ParseExit& exit = parsed.error();
    write_and_flush(exit_text(exit), exit.stream == OutputStream::kStdout ? stdout : stderr);
    return exit.exit_status;
  }
  Result<void> outcome = run_cli(*parsed, &make_default_client);
  if (outcome) return kSuccessExitStatus;
  write_and_flush(format_error_report(outcome.error()), stderr);
  return kFailureExitStatus;
}

}  // namespace console
