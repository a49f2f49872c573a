// Whole reads and writes on a file descriptor, resumed when a signal interrupts them.
#pragma once

#include <string>
#include <string_view>

namespace console {

// Writes all of `bytes` to `fd`. Returns 0, or the errno of the write that failed.
[[nodiscard]] int write_all(int fd, std::string_view bytes);

// Appends everything `fd` holds up to its end to `content`. Returns 0, or the errno of the read
// that failed; what was read before it stays appended.
[[nodiscard]] int read_all(int fd, std::string& content);

}  // namespace console
