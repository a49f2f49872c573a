// Where capture frames are saved: the save directory, file names and whole-file writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <json_records/value.hpp>

#include "util/error.hpp"

namespace console {

// The system temporary directory joined with "tavrelle-console-frames".
[[nodiscard]] std::filesystem::path default_save_directory();

// True when `name` is a plain final path component: not empty, not "." or "..", and without
// '/', '\\', ':' or a control character (U+0000 to U+001F, U+007F, U+0080 to U+009F).
[[nodiscard]] bool is_plain_file_name(std::string_view name);

// The name a frame is saved under: `file_name` (the payload's "fileName" member, nullptr when
// missing) when it is a JSON string holding a plain file name; otherwise "frame-{sequence}.png".
[[nodiscard]] std::string frame_file_name(const jsonrec::Value* file_name, std::uint64_t sequence);

// A save directory held open: every frame of a poll goes into the folder that was settled and
// checked, whatever is planted at its path afterwards. When the path could not be opened as a
// directory (an existing regular file, say), the reason is kept and given when a frame is
// written, so that such a path still passes settling. Move-only; closes its descriptor.
class SaveDirectory {
 public:
  SaveDirectory(std::filesystem::path path, int fd, int open_error)
      : path_(std::move(path)), fd_(fd), open_error_(open_error) {}
  ~SaveDirectory();
  SaveDirectory(SaveDirectory&& other) noexcept;
  SaveDirectory& operator=(SaveDirectory&&) = delete;
  SaveDirectory(const SaveDirectory&) = delete;
  SaveDirectory& operator=(const SaveDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory's descriptor, or -1 with open_error() the errno of the failed open.
  int fd() const { return fd_; }
  int open_error() const { return open_error_; }

 private:
  std::filesystem::path path_;
  int fd_;
  int open_error_;
};

// Settles a save directory the user named and opens it, a symbolic link to a directory
// included: when the file system cannot report on `directory` (in practice nothing exists
// there), creates it with every missing parent. Anything that exists there, a regular file
// included, is accepted as it is. Error: the file system's reason.
[[nodiscard]] Result<SaveDirectory> open_save_directory(const std::filesystem::path& directory);

// The same for the default directory, which stands in a folder every local user can write to:
// it is created with mode 0700 (its parents as above), and one that exists is refused when it
// is a symbolic link ("save directory is a symbolic link") or belongs to another user ("save
// directory is owned by another user"); anything else there is accepted as it is. The checks
// are made on the opened directory itself, so nothing can be swapped in between. Other errors:
// the file system's reason.
[[nodiscard]] Result<SaveDirectory> open_default_save_directory(
    const std::filesystem::path& directory);

// open_save_directory and open_default_save_directory, without keeping the directory open.
[[nodiscard]] Result<void> prepare_save_directory(const std::filesystem::path& directory);
[[nodiscard]] Result<void> prepare_default_save_directory(const std::filesystem::path& directory);

// Puts a file holding exactly `bytes` under `name` in `directory` as replace_file_at does: never
// through a link, never seen or left in part, with the permission bits of a replaced file of
// the user's own. Error: the operating system's reason (for a directory that could not be
// opened, that one).
[[nodiscard]] Result<void> write_file_in(const SaveDirectory& directory, const std::string& name,
                                         std::string_view bytes);

// write_file_in for the folder that holds `path` (followed when it is a link), under its last
// component.
[[nodiscard]] Result<void> write_whole_file(const std::filesystem::path& path,
                                            std::string_view bytes);

}  // namespace console
