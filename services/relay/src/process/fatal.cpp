// The relay's one way to stop on a condition it cannot work without.
#include "process/fatal.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "process/log_text.hpp"
#include "process/os_io.hpp"

namespace relay {

namespace {

constexpr int kFatalExitStatus = 101;

}  // namespace

void fatal(std::string_view message) {
  // A message may carry outside text (a path, an address): it must stay one line.
  std::string line = escape_log_text(message);
  line.push_back('\n');
  // A write error is passed over: the process ends with the fatal status either way.
  (void)write_all(STDERR_FILENO, line);
  // The I/O threads may still be running: ending without static destructors keeps them from
  // touching objects torn down under them.
  std::_Exit(kFatalExitStatus);
}

}  // namespace relay
