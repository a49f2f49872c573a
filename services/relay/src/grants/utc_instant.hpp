// Instants in UTC with nanoseconds: the current time and grant expiries, made comparable.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace relay {

struct UtcInstant {
  std::int64_t unix_seconds = 0;  // whole seconds since 1970-01-01T00:00:00Z
  // Below 1'000'000'000 for every ordinary instant. A leap second (hh:mm:60) keeps the seconds
  // of hh:mm:59 and holds 1'000'000'000 plus its fraction here, so that it orders after every
  // instant of second 59 and before the next minute.
  std::uint32_t nanoseconds = 0;

  friend auto operator<=>(const UtcInstant&, const UtcInstant&) = default;
};

inline constexpr std::uint32_t kNanosecondsPerSecond = 1'000'000'000;

// `time` as a UtcInstant; nothing when it lies before 1970.
[[nodiscard]] std::optional<UtcInstant> utc_instant_from(
    std::chrono::system_clock::time_point time);

// The system clock now; fatal "system time should be after epoch" when it is set before 1970.
[[nodiscard]] UtcInstant utc_now();

}  // namespace relay
