// Reading a signal payload file as UTF-8 text.
#include "files/payload_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <json_records/utf8.hpp>

#include "util/fd_io.hpp"
#include "util/os_error.hpp"

namespace console {

Result<std::string> read_payload_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(make_error(os_error_text(errno)));
  std::string content;
  const int read_error = read_all(fd, content);
  ::close(fd);
  if (read_error != 0) return tl::unexpected(make_error(os_error_text(read_error)));
  if (!jsonrec::is_valid_utf8(content)) {
    return tl::unexpected(make_error("stream did not contain valid UTF-8"));
  }
  return content;
}

}  // namespace console
