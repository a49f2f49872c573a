// The relay's replies: one JSON value in the pretty layout, and the error body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <json_records/record.hpp>

#include "server/http_request.hpp"

namespace relay {

inline constexpr std::uint16_t kStatusOk = 200;
inline constexpr std::uint16_t kStatusBadRequest = 400;
inline constexpr std::uint16_t kStatusUnauthorized = 401;
inline constexpr std::uint16_t kStatusNotFound = 404;

// Answers `request` with `status` and `json_text` as the body. A reply that cannot be written
// is dropped; nothing is undone.
void respond_json_text(HttpRequest& request, std::uint16_t status, std::string json_text);

// Answers `request` with status 200 and `value` (a record, a list of records or a free value)
// written in the pretty layout.
template <class T>
void respond_ok(HttpRequest& request, const T& value) {
  respond_json_text(request, kStatusOk, jsonrec::to_json_text(value, jsonrec::Layout::pretty));
}

// The error body, pretty: {"error": message, "ok": false, "timestamp": timestamp}, keys in that
// (sorted) order.
std::string error_body(std::string_view message, std::string_view timestamp);

// Answers `request` with `status` (400, 401 or 404) and the error body for `message` at the
// current time.
void respond_error(HttpRequest& request, std::uint16_t status, std::string_view message);

}  // namespace relay
