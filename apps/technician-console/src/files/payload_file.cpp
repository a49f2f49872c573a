// Reading a signal payload file as UTF-8 text.
#include "files/payload_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <json_records/utf8.hpp>

namespace console {

Result<std::string> read_payload_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(make_error(os_error_text(errno)));
  std::string content;
  char buffer[64 * 1024];
  int read_error = 0;
  while (true) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) read_error = errno;
    if (count <= 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  if (read_error != 0) return tl::unexpected(make_error(os_error_text(read_error)));
  if (!jsonrec::is_valid_utf8(content)) {
    return tl::unexpected(make_error("stream did not contain valid UTF-8"));
  }
  return content;
}

}  // namespace console
