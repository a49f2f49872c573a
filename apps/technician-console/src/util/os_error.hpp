// The one wording of an operating-system error in the console's messages.
#pragma once

#include <string>
#include <system_error>

namespace console {

// "{system text} (os error {number})" for an errno value.
[[nodiscard]] std::string os_error_text(int error_number);

// The same for an error code from the standard library's file system calls.
[[nodiscard]] std::string os_error_text(const std::error_code& code);

}  // namespace console
