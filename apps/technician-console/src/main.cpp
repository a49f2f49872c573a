// The `pelorin` console's entry: parses the command line; the run comes later.
#include <cstdio>
#include <variant>

#include "cli_parse.hpp"

int main(int argc, char** argv) {
  auto parsed = console::parse_command_line(argc, argv);
  if (const auto* exit = std::get_if<console::CliExit>(&parsed)) {
    std::FILE* stream = exit->stream == console::OutputStream::kStdout ? stdout : stderr;
    std::fputs(exit->text.c_str(), stream);
    return exit->exit_status;
  }
  return 0;
}
