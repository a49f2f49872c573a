// Where capture frames are saved: the save directory, file names and whole-file writes.
#include "files/frame_files.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

#include "util/fd_io.hpp"
#include "util/os_error.hpp"
#include "util/printable_text.hpp"

namespace console {
namespace {

Error file_system_error(const std::error_code& code) { return make_error(os_error_text(code)); }

constexpr int kTemporaryNameAttempts = 16;

// A hidden name not likely to be taken: ".pelorin-frame-" and 16 random hexadecimal digits.
// Names are only tried with O_EXCL, so a guessed one costs an attempt, never a file.
std::string temporary_frame_name() {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    random = static_cast<std::uint64_t>(::getpid()) ^
             static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".pelorin-frame-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(random >> shift) & 0xF];
  return name;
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
  // A control character could forge an output line, or hide in a directory listing.
  return name.find_first_of("/\\:") == std::string_view::npos && !has_control_character(name);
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

Result<void> prepare_default_save_directory(const std::filesystem::path& directory) {
  std::error_code code;
  if (directory.has_parent_path()) {
    std::filesystem::create_directories(directory.parent_path(), code);
    if (code) return tl::unexpected(file_system_error(code));
  }
  if (::mkdir(directory.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return tl::unexpected(make_error(os_error_text(errno)));
  struct stat status{};
  if (::lstat(directory.c_str(), &status) != 0) {
    return tl::unexpected(make_error(os_error_text(errno)));
  }
  if (S_ISLNK(status.st_mode)) return tl::unexpected(make_error("save directory is a symbolic link"));
  if (status.st_uid != ::geteuid()) {
    return tl::unexpected(make_error("save directory is owned by another user"));
  }
  return {};
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
    temporary = path.parent_path() / temporary_frame_name();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return tl::unexpected(make_error(os_error_text(errno)));
  int error = write_all(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return tl::unexpected(make_error(os_error_text(error)));
  }
  return {};
}

}  // namespace console
