// Reading configuration values from the environment, with their _FILE forms.
#include "process/config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include <json_records/utf8.hpp>
#include <tl/expected.hpp>

#include "process/fatal.hpp"
#include "process/os_io.hpp"
#include "process/utf8.hpp"

namespace relay {

namespace {

// The whole content of the file at `path`, or the system's description of why it cannot be
// read.
tl::expected<std::string, std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(os_error_text(errno));
  auto content = read_all(fd);
  ::close(fd);
  if (!content) return tl::unexpected(os_error_text(content.error()));
  return std::move(*content);
}

}  // namespace

std::optional<std::string> environment_value(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  if (!jsonrec::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string> config_value(std::string_view name) {
  const std::string file_name = std::string(name) + "_FILE";
  if (const auto path = environment_value(file_name)) {
    auto content = read_whole_file(*path);
    if (content && !jsonrec::is_valid_utf8(*content)) {
      content = tl::unexpected(std::string(kNotUtf8Stream));
    }
    if (!content) {
      fatal("failed to read " + file_name + " from " + *path + ": " + content.error());
    }
    return std::string(trim_trailing_white_space(*content));
  }
  return environment_value(name);
}

}  // namespace relay
