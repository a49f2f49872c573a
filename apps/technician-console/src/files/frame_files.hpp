// Where capture frames are saved: the save directory, file names and whole-file writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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

// Makes sure the save directory can be used: when the file system cannot report on `directory`
// (in practice nothing exists there), creates it with every missing parent. Anything that exists
// there, a regular file included, is accepted as it is. Error: the file system's reason.
[[nodiscard]] Result<void> prepare_save_directory(const std::filesystem::path& directory);

// The same for the default directory, which stands in a folder every local user can write to:
// it is created with mode 0700 (its parents as above), and one that exists is refused when it
// is a symbolic link ("save directory is a symbolic link") or belongs to another user ("save
// directory is owned by another user"); anything else there is accepted as it is. Other errors:
// the file system's reason.
[[nodiscard]] Result<void> prepare_default_save_directory(const std::filesystem::path& directory);

// Puts a file holding exactly `bytes` at `path`, never through a link: the bytes go to a new
// hidden file beside it (created exclusively, mode 0666 less the umask), which is then renamed
// over `path`, so whatever stood there (a symbolic link included) is replaced and a reader never
// sees part of a frame. The hidden file is removed on failure. Error: the operating system's
// reason.
[[nodiscard]] Result<void> write_whole_file(const std::filesystem::path& path,
                                            std::string_view bytes);

}  // namespace console
