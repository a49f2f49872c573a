// Whole reads and writes on a file descriptor, resumed when a signal interrupts them.
#include "util/fd_io.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace console {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int read_all(int fd, std::string& content) {
  char buffer[64 * 1024];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return 0;
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace console
