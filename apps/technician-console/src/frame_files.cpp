// Where capture frames are saved: the save directory, file names and whole-file writes.
#include "frame_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace console {
namespace {

Error file_system_error(const std::error_code& code) {
  return make_error(code.message() + " (os error " + std::to_string(code.value()) + ")");
}

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failed write.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

std::filesystem::path default_save_directory() {
  std::error_code code;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(code);
  if (code) temporary = "/tmp";
  return temporary / "tavrelle-console-frames";
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::string frame_file_name(const jsonrec::Value* file_name, std::uint64_t sequence) {
  const std::string* text = file_name != nullptr ? file_name->as_string() : nullptr;
  if (text != nullptr && is_plain_file_name(*text)) return *text;
  return "frame-" + std::to_string(sequence) + ".png";
}

Result<void> prepare_save_directory(const std::filesystem::path& directory) {
  std::error_code code;
  std::filesystem::file_status status = std::filesystem::status(directory, code);
  if (!code && std::filesystem::exists(status)) return {};
  code.clear();
  std::filesystem::create_directories(directory, code);
  if (code) return tl::unexpected(file_system_error(code));
  return {};
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return tl::unexpected(make_error(os_error_text(errno)));
  int write_error = write_all(fd, bytes);
  int close_error = ::close(fd) == 0 ? 0 : errno;
  if (write_error != 0) return tl::unexpected(make_error(os_error_text(write_error)));
  if (close_error != 0) return tl::unexpected(make_error(os_error_text(close_error)));
  return {};
}

}  // namespace console
