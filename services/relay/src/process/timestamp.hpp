// The relay's time texts: whole seconds since the Unix epoch.
#pragma once

#include <cstdint>
#include <string>

namespace relay {

// Whole seconds since the Unix epoch; fatal "system time should be after epoch" before 1970.
std::uint64_t unix_seconds_now();

// unix_seconds_now() in decimal, as every time the relay writes.
std::string current_timestamp();

}  // namespace relay
