// The run's entry to the command line: from the process's arguments to `Cli`.
#include "cli/cli_parse.hpp"

#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "cli/cli_declaration.hpp"
#include "cli/cli_help.hpp"
#include "cli/cli_matches.hpp"
#include "cli/cli_style.hpp"

namespace console {
namespace {

// Checks whether the stream that will receive the exit text is a terminal, then passes the raw
// NO_COLOR and TERM values (null when unset) to colour_allowed.
bool colour_for(OutputStream stream) {
  const int fd = stream == OutputStream::kStdout ? STDOUT_FILENO : STDERR_FILENO;
  return colour_allowed(isatty(fd) == 1, std::getenv("NO_COLOR"), std::getenv("TERM"));
}

}  // namespace

ParseExit report_cli_matches_error(std::string_view message) {
  // The declaration is built afresh here; `sub` is null, so the message carries the root's usage
  // line.
  const CommandDecl root = define_cli();
  return ParseExit{usage_error(root, nullptr, message), OutputStream::kStderr, kUsageExitStatus};
}

std::variant<Cli, ParseExit> parse_cli(std::span<const std::string> args) {
  ParseOutcome outcome = parse_arguments(define_cli(), args);
  // A help request or usage error ends the parse here, before any record is built.
  if (auto* exit = std::get_if<ParseExit>(&outcome)) return std::move(*exit);
  auto cli = read_cli_matches(std::get<CliMatches>(outcome));
  if (!cli) return report_cli_matches_error(cli.error());
  return *std::move(cli);
}

std::variant<Cli, CliExit> parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Starts at 1 to skip argv[0], the program name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto parsed = parse_cli(args);
  if (auto* cli = std::get_if<Cli>(&parsed)) return std::move(*cli);
  const ParseExit& exit = std::get<ParseExit>(parsed);
  // Colour is decided for the exit's own stream: help goes to stdout, errors to stderr.
  return CliExit{render(exit.text, colour_for(exit.stream)), exit.stream, exit.exit_status};
}

}  // namespace console
