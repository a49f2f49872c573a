// Where capture frames are saved: the save directory, file names and whole-file writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <json_records/value.hpp>

#include "error.hpp"

namespace console {

// The system temporary directory joined with "tavrelle-console-frames".
[[nodiscard]] std::filesystem::path default_save_directory();

// True when `name` is a plain final path component: not empty, not "." or "..", and without
// '/', '\\', ':' or a NUL character.
[[nodiscard]] bool is_plain_file_name(std::string_view name);

// The name a frame is saved under: `file_name` (the payload's "fileName" member, nullptr when
// missing) when it is a JSON string holding a plain file name; otherwise "frame-{sequence}.png".
[[nodiscard]] std::string frame_file_name(const jsonrec::Value* file_name, std::uint64_t sequence);

// Makes sure the save directory can be used: when the file system cannot report on `directory`
// (in practice nothing exists there), creates it with every missing parent. Anything that exists
// there, a regular file included, is accepted as it is. Error: the file system's reason.
[[nodiscard]] Result<void> prepare_save_directory(const std::filesystem::path& directory);

// Creates `path` or replaces its whole content with `bytes`. Error: the operating system's reason.
[[nodiscard]] Result<void> write_whole_file(const std::filesystem::path& path,
                                            std::string_view bytes);

}  // namespace console
