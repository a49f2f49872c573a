// Strict reading of RFC 3339 date-times, the form of grant expiry times.
#pragma once

#include <optional>
#include <string_view>

#include "grants/utc_instant.hpp"

namespace relay {

// The UTC instant that `text` names, its offset applied, or nothing when `text` is not exactly
// a date-time of the form YYYY-MM-DD, then 'T', 't' or ' ', then hh:mm:ss with an optional
// fraction ('.' and one or more digits, of which the first nine count), then 'Z', 'z' or an
// offset of '+', '-' or U+2212 with hh:mm. The day must exist in its month (Gregorian leap
// years), hours run 00-23, minutes 00-59, seconds 00-60 (60 being a leap second, see
// UtcInstant), and the offset lies within -23:59 and +23:59. Nothing may follow.
[[nodiscard]] std::optional<UtcInstant> parse_rfc3339(std::string_view text);

}  // namespace relay
