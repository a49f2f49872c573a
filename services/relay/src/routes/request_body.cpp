// Reading a request body as the route's request record.
#include "routes/request_body.hpp"

#include <json_records/utf8.hpp>

#include "process/utf8.hpp"

namespace relay {

namespace {

// Put in front of both failure texts, so every body error starts with the same words.
constexpr std::string_view kUnreadableBody = "unable to read request body: ";

}  // namespace

tl::expected<std::string_view, std::string> request_body_text(const HttpRequest& request) {
  if (request.body_error) {
    return tl::unexpected(std::string(kUnreadableBody) + *request.body_error);
  }
  // Only reached once the reader reported no error, so a body that failed to read is reported with
  // the reader's text, never as invalid UTF-8.
  if (!jsonrec::is_valid_utf8(request.body)) {
    return tl::unexpected(std::string(kUnreadableBody) + std::string(kNotUtf8Stream));
  }
  // The view points into request.body and lives only as long as the request.
  return std::string_view(request.body);
}

tl::expected<JoinSessionRequest, std::string> read_join_request(const HttpRequest& request) {
  return read_request_body(request, read_join_session_request);
}

}  // namespace relay
