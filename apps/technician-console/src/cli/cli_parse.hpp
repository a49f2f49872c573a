// The run's entry to the command line: from the process's arguments to `Cli`.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/cli.hpp"
#include "cli/command_line_parser.hpp"

namespace console {

// A run that ends at the command line: `text` goes to `stream`, then the process
// returns `exit_status`. The caller does both; nothing here writes or exits.
struct CliExit {
  std::string text;
  OutputStream stream = OutputStream::kStderr;
  int exit_status = kUsageExitStatus;
};

// The usage error that reports a failure of `read_cli_matches`: the command line
// is declared again so that the message carries its usage line. Stderr, status 2.
[[nodiscard]] ParseExit report_cli_matches_error(std::string_view message);

// Declares the command line, parses `args` (the arguments after the program
// name) and converts the matches. Returns the `Cli`, or the help or usage error
// that ends the run.
[[nodiscard]] std::variant<Cli, ParseExit> parse_cli(std::span<const std::string> args);

// parse_cli over the process's arguments; an exit's text is coloured when its
// stream is a terminal and the environment allows colour.
[[nodiscard]] std::variant<Cli, CliExit> parse_command_line(int argc, const char* const* argv);

}  // namespace console
