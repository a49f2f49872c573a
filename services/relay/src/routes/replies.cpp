// The relay's replies: one JSON value in the pretty layout, and the error body.
#include "routes/replies.hpp"

#include <utility>

#include <json_records/value.hpp>
#include <json_records/writer.hpp>

#include "process/timestamp.hpp"

namespace relay {

void respond_json_text(HttpRequest& request, std::uint16_t status, std::string json_text) {
  send_reply(request, HttpReply{status, std::move(json_text)});
}

std::string error_body(std::string_view message, std::string_view timestamp) {
  const jsonrec::Value body = jsonrec::make_object({
      {"error", jsonrec::Value(std::string(message))},
      {"ok", jsonrec::Value(false)},
      {"timestamp", jsonrec::Value(std::string(timestamp))},
  });
  return jsonrec::to_json(body, jsonrec::Layout::pretty);
}

void respond_error(HttpRequest& request, std::uint16_t status, std::string_view message) {
  respond_json_text(request, status, error_body(message, current_timestamp()));
}

}  // namespace relay
