// The relay's reply statuses and its error body: the server refuses a malformed request head
// with it before any route is matched, and the routes refuse with it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace relay {

inline constexpr std::uint16_t kStatusOk = 200;
inline constexpr std::uint16_t kStatusBadRequest = 400;
inline constexpr std::uint16_t kStatusUnauthorized = 401;
inline constexpr std::uint16_t kStatusNotFound = 404;

// The error body, pretty: {"error": message, "ok": false, "timestamp": timestamp}, keys in that
// (sorted) order.
std::string error_body(std::string_view message, std::string_view timestamp);

}  // namespace relay
