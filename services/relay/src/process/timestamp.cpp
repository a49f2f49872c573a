// The relay's time texts: whole seconds since the Unix epoch.
#include "process/timestamp.hpp"

#include <chrono>

#include "process/fatal.hpp"

namespace relay {

std::uint64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  if (since_epoch.count() < 0) fatal("system time should be after epoch");
  return static_cast<std::uint64_t>(seconds);
}

std::string current_timestamp() { return std::to_string(unix_seconds_now()); }

}  // namespace relay
