// The relay's one way to stop on a condition it cannot work without.
#pragma once

#include <string_view>

namespace relay {

// Writes `message` and a line feed to standard error and ends the process with status 101.
[[noreturn]] void fatal(std::string_view message);

}  // namespace relay
