// Writing one frame file inside an open directory so that no part of it is ever seen or left.
#pragma once

#include <string>
#include <string_view>

namespace console {

// Puts a file holding exactly `bytes` under `name` in the directory open at `directory_fd`
// (which may be an O_PATH descriptor), never through a link, and returns 0 or the errno of the
// step that failed. The bytes go to an unnamed file that is named only once complete, so even a
// killed process leaves nothing; where the file system has no unnamed files, to a new hidden
// ".pelorin-frame-*" file beside it (created exclusively), removed on failure and on SIGINT,
// SIGTERM, SIGHUP and SIGXFSZ, which then end the process as they would have. Whatever stood
// under `name` (a symbolic link included) is replaced by a rename, so a reader never sees the
// name without a whole frame. The file gets 0666 less the umask, or, when it replaces a regular
// file of the user's own, that file's permission bits (never setuid, setgid or sticky).
[[nodiscard]] int replace_file_at(int directory_fd, const std::string& name,
                                  std::string_view bytes);

// replace_file_at by way of a hidden named file only, for file systems without unnamed files.
[[nodiscard]] int replace_file_through_hidden_name(int directory_fd, const std::string& name,
                                                   std::string_view bytes);

}  // namespace console
