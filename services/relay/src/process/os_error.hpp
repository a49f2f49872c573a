// The one form in which the relay reports an operating-system error.
#pragma once

#include <string>

namespace relay {

// "{system description} (os error {number})", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace relay
