// The relay's one way to stop on a condition it cannot work without.
#include "process/fatal.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace relay {

namespace {

constexpr int kFatalExitStatus = 101;

// Writes all of `text` to file descriptor 2, giving up silently on a write error: the process
// ends with the fatal status either way.
void write_to_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void fatal(std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  write_to_stderr(line);
  // The I/O threads may still be running: ending without static destructors keeps them from
  // touching objects torn down under them.
  std::_Exit(kFatalExitStatus);
}

}  // namespace relay
