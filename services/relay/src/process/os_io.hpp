// Talking to the operating system through file descriptors: reading and writing whole texts
// across interrupted calls, and the one form in which the relay reports the system's errors.
#pragma once

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace relay {

// "{system description} (os error {number})", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Writes all of `text` to `fd` in as many writes as it takes, retrying a write that a signal
// interrupted. 0 on success, else the errno of the failed write (EIO for a write that took
// nothing).
[[nodiscard]] int write_all(int fd, std::string_view text);

// Reads `fd` to its end in as many reads as it takes, retrying a read that a signal
// interrupted. The bytes read, or the errno of the failed read.
[[nodiscard]] tl::expected<std::string, int> read_all(int fd);

}  // namespace relay
