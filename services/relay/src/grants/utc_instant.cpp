// Instants in UTC with nanoseconds: the current time and grant expiries, made comparable.
#include "grants/utc_instant.hpp"

#include "process/fatal.hpp"

namespace relay {

std::optional<UtcInstant> utc_instant_from(std::chrono::system_clock::time_point time) {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  if (since_epoch < 0) return std::nullopt;
  return UtcInstant{since_epoch / kNanosecondsPerSecond,
                    static_cast<std::uint32_t>(since_epoch % kNanosecondsPerSecond)};
}

UtcInstant utc_now() {
  const std::optional<UtcInstant> now = utc_instant_from(std::chrono::system_clock::now());
  if (!now) fatal("system time should be after epoch");
  return *now;
}

}  // namespace relay
