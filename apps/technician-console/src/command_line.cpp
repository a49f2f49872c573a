// The run's entry to the command line: from the process's arguments to `Cli`.
#include "command_line.hpp"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "cli/cli_style.hpp"

namespace console {

ParseResult<Cli> parse_cli(std::span<const std::string> args) {
  return parse_arguments(define_cli(), args).and_then(read_cli_matches);
}

ParseResult<Cli> parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_cli(args);
}

std::string exit_text(const ParseExit& exit) {
  const int fd = exit.stream == OutputStream::kStdout ? STDOUT_FILENO : STDERR_FILENO;
  const bool colour = colour_allowed(isatty(fd) == 1, std::getenv("NO_COLOR"), std::getenv("TERM"));
  return render(exit.text, colour);
}

}  // namespace console
