// Printing whole lines on standard output, each written out at once.
#include "process/output_lines.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "process/fatal.hpp"
#include "process/os_error.hpp"

namespace relay {

namespace {

// Writes `line` and a line feed to `fd` in as many writes as it takes; 0 on success, else the
// errno of the failed write.
int write_line(int fd, std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

void print_line(std::string_view line) {
  if (const int error = write_line(STDOUT_FILENO, line)) {
    fatal("failed printing to stdout: " + os_error_text(error));
  }
}

}  // namespace relay
