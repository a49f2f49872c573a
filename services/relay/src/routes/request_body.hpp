// Reading a request body as the route's request record.
#pragma once

#include <string>
#include <string_view>

#include <json_records/read_error.hpp>
#include <tl/expected.hpp>

#include "server/http_request.hpp"
#include "sessions/api_records.hpp"

namespace relay {

// The whole body as text. The error is "unable to read request body: {}" with the reader's
// error text when the body could not be read, or with "stream did not contain valid UTF-8".
// The view points into `request`.
[[nodiscard]] tl::expected<std::string_view, std::string> request_body_text(
    const HttpRequest& request);

// The body read as T by `reader`; the error is the finished 400 message: the one of
// request_body_text, or "invalid json body: {display text of the reading error}".
template <class T>
[[nodiscard]] tl::expected<T, std::string> read_request_body(
    const HttpRequest& request, jsonrec::ReadResult<T> (*reader)(std::string_view)) {
  auto text = request_body_text(request);
  if (!text) return tl::unexpected(std::move(text.error()));
  auto record = reader(*text);
  if (!record) return tl::unexpected("invalid json body: " + record.error().display());
  return std::move(*record);
}

// The body of join and leave, read by both steps above.
[[nodiscard]] tl::expected<JoinSessionRequest, std::string> read_join_request(
    const HttpRequest& request);

}  // namespace relay
