// Printing whole lines on standard output, each written out at once.
#include "process/output_lines.hpp"

#include <unistd.h>

#include <string>

#include "process/fatal.hpp"
#include "process/os_io.hpp"

namespace relay {

void print_line(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  if (const int error = write_all(STDOUT_FILENO, text)) {
    fatal("failed printing to stdout: " + os_error_text(error));
  }
}

}  // namespace relay
