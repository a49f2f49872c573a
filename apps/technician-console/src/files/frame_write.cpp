// Writing one frame file inside an open directory so that no part of it is ever seen or left.
#include "files/frame_write.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "files/interrupted_write.hpp"
#include "util/fd_io.hpp"

namespace console {
namespace {

constexpr int kHiddenNameAttempts = 16;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file
constexpr mode_t kPermissionBits = 0777;

// A hidden name not likely to be taken: ".pelorin-frame-" and 16 random hexadecimal digits.
// Names are only ever created exclusively, so a guessed one costs an attempt, never a file.
std::string hidden_frame_name() {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    random =
        static_cast<std::uint64_t>(::getpid()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string name = ".pelorin-frame-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHexDigits[(random >> shift) & 0xF];
  return name;
}

// The permission bits a frame keeps from the file it replaces: only from a regular file of the
// user's own, and never the setuid, setgid or sticky bit. Nothing otherwise.
std::optional<mode_t> replaced_file_mode(int directory_fd, const std::string& name) {
  struct stat status {};
  if (::fstatat(directory_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return {};
  return status.st_mode & kPermissionBits;
}

// Writes `bytes` to `fd` with signals let in, after giving it the mode of the file it replaces.
int fill(int fd, std::optional<mode_t> mode, std::string_view bytes, InterruptedWriteGuard& guard) {
  if (mode && ::fchmod(fd, *mode) != 0) return errno;
  guard.allow();
  const int error = write_all(fd, bytes);
  guard.hold();
  return error;
}

// Gives the unnamed file open at `fd` the name `name`. 0 or the errno; ENOTSUP when this
// process cannot name an unnamed file at all (no /proc, and no right to link by descriptor).
int link_unnamed(int fd, int directory_fd, const char* name) {
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc_path, directory_fd, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  if (::linkat(fd, "", directory_fd, name, AT_EMPTY_PATH) == 0) return 0;
  return errno == ENOENT || errno == EPERM ? ENOTSUP : errno;
}

// Names the complete unnamed file `fd` as `name`: directly when the name is free, else under a
// hidden name renamed over it. REQUIRES: signals held, so no signal falls between link and
// rename.
int publish_unnamed(int fd, int directory_fd, const std::string& name) {
  int error = link_unnamed(fd, directory_fd, name.c_str());
  if (error != EEXIST) return error;
  std::string hidden;
  for (int attempt = 0; attempt < kHiddenNameAttempts && error == EEXIST; ++attempt) {
    hidden = hidden_frame_name();
    error = link_unnamed(fd, directory_fd, hidden.c_str());
  }
  if (error != 0) return error;
  if (::renameat(directory_fd, hidden.c_str(), directory_fd, name.c_str()) != 0) {
    error = errno;
    ::unlinkat(directory_fd, hidden.c_str(), 0);
  }
  return error;
}

// The write through an unnamed file. ENOTSUP when the file system or process cannot make or
// name one, before anything is left in the directory.
int replace_through_unnamed_file(int directory_fd, const std::string& name,
                                 std::string_view bytes) {
  InterruptedWriteGuard guard;
  const int fd = ::openat(directory_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return errno == EOPNOTSUPP || errno == EISDIR ? ENOTSUP : errno;
  int error = fill(fd, replaced_file_mode(directory_fd, name), bytes, guard);
  if (error == 0) error = publish_unnamed(fd, directory_fd, name);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int replace_file_through_hidden_name(int directory_fd, const std::string& name,
                                     std::string_view bytes) {
  InterruptedWriteGuard guard;
  std::string hidden;
  int fd = -1;
  for (int attempt = 0; attempt < kHiddenNameAttempts && fd < 0; ++attempt) {
    hidden = hidden_frame_name();
    fd = ::openat(directory_fd, hidden.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return errno;
  guard.remove_on_signal(directory_fd, hidden.c_str());
  int error = fill(fd, replaced_file_mode(directory_fd, name), bytes, guard);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::renameat(directory_fd, hidden.c_str(), directory_fd, name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) ::unlinkat(directory_fd, hidden.c_str(), 0);
  return error;
}

int replace_file_at(int directory_fd, const std::string& name, std::string_view bytes) {
  const int error = replace_through_unnamed_file(directory_fd, name, bytes);
  if (error != ENOTSUP) return error;
  return replace_file_through_hidden_name(directory_fd, name, bytes);
}

}  // namespace console
