// The run's entry to the command line: from the process's arguments to `Cli`.
#pragma once

#include <span>
#include <string>

#include "cli/command_line_parser.hpp"
#include "commands/command_table.hpp"

namespace console {

// Declares the command line, parses `args` (the arguments after the program name) and reads
// the matches back. Returns the `Cli`, or the help or usage error that ends the run.
[[nodiscard]] ParseResult<Cli> parse_cli(std::span<const std::string> args);

// parse_cli over the process's arguments, the program name skipped.
[[nodiscard]] ParseResult<Cli> parse_command_line(int argc, const char* const* argv);

// The text of `exit` as written to its stream: coloured when the stream is a terminal and the
// environment allows colour, plain otherwise.
[[nodiscard]] std::string exit_text(const ParseExit& exit);

}  // namespace console
