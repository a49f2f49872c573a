// Where capture frames are saved: the save directory, file names and whole-file writes.
#include "files/frame_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "files/frame_write.hpp"
#include "util/os_error.hpp"
#include "util/printable_text.hpp"

namespace console {
namespace {

Error file_system_error(const std::error_code& code) { return make_error(os_error_text(code)); }

// Opens `directory` to work relative to it; `extra_flags` may add O_NOFOLLOW. O_PATH needs no
// read permission, so a folder the user may only write to and search works as well.
// A failed open is not an error here: its errno is kept for the first write.
SaveDirectory open_directory(const std::filesystem::path& directory, int extra_flags) {
  const int fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | extra_flags);
  const int open_error = fd < 0 ? errno : 0;
  return SaveDirectory(directory, fd, open_error);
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

SaveDirectory::~SaveDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

SaveDirectory::SaveDirectory(SaveDirectory&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      open_error_(other.open_error_) {}

Result<SaveDirectory> open_save_directory(const std::filesystem::path& directory) {
  std::error_code code;
  std::filesystem::file_status status = std::filesystem::status(directory, code);
  if (code || !std::filesystem::exists(status)) {
    code.clear();
    std::filesystem::create_directories(directory, code);
    if (code) return tl::unexpected(file_system_error(code));
  }
  return open_directory(directory, 0);
}

Result<SaveDirectory> open_default_save_directory(const std::filesystem::path& directory) {
  std::error_code code;
  if (directory.has_parent_path()) {
    std::filesystem::create_directories(directory.parent_path(), code);
    if (code) return tl::unexpected(file_system_error(code));
  }
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    return tl::unexpected(make_error(os_error_text(errno)));
  }
  SaveDirectory opened = open_directory(directory, O_NOFOLLOW);
  struct stat status {};
  // Not opened as a directory: what stands there is judged by itself, never by its target.
  const int checked =
      opened.fd() >= 0 ? ::fstat(opened.fd(), &status) : ::lstat(directory.c_str(), &status);
  if (checked != 0) return tl::unexpected(make_error(os_error_text(errno)));
  if (S_ISLNK(status.st_mode))
    return tl::unexpected(make_error("save directory is a symbolic link"));
  if (status.st_uid != ::geteuid()) {
    return tl::unexpected(make_error("save directory is owned by another user"));
  }
  return opened;
}

Result<void> prepare_save_directory(const std::filesystem::path& directory) {
  Result<SaveDirectory> opened = open_save_directory(directory);
  if (!opened) return tl::unexpected(std::move(opened.error()));
  return {};
}

Result<void> prepare_default_save_directory(const std::filesystem::path& directory) {
  Result<SaveDirectory> opened = open_default_save_directory(directory);
  if (!opened) return tl::unexpected(std::move(opened.error()));
  return {};
}

Result<void> write_file_in(const SaveDirectory& directory, const std::string& name,
                           std::string_view bytes) {
  if (directory.fd() < 0) return tl::unexpected(make_error(os_error_text(directory.open_error())));
  if (const int error = replace_file_at(directory.fd(), name, bytes); error != 0) {
    return tl::unexpected(make_error(os_error_text(error)));
  }
  return {};
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  return write_file_in(open_directory(parent, 0), path.filename().string(), bytes);
}

}  // namespace console
