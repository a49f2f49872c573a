// The routes' replies: one JSON value in the pretty layout, or the error body of a refusal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <json_records/record.hpp>

#include "server/error_reply.hpp"
#include "server/http_request.hpp"

namespace relay {

// The 404 message of every route on one session whose id names no session.
inline constexpr std::string_view kSessionNotFound = "session not found";

// Answers `request` with `status` and `json_text` as the body. A reply that cannot be written
// is dropped; nothing is undone.
void respond_json_text(HttpRequest& request, std::uint16_t status, std::string json_text);

// The same with a body that other replies may be sending at the same time.
void respond_shared_json_text(HttpRequest& request, std::uint16_t status,
                              std::shared_ptr<const std::string> json_text);

// Answers `request` with status 200 and `value` (a record, a list of records or a free value)
// written in the pretty layout.
template <class T>
void respond_ok(HttpRequest& request, const T& value) {
  respond_json_text(request, kStatusOk, jsonrec::to_json_text(value, jsonrec::Layout::pretty));
}

// Answers `request` with `status` (400, 401 or 404) and the error body for `message` at the
// current time.
void respond_error(HttpRequest& request, std::uint16_t status, std::string_view message);

}  // namespace relay
