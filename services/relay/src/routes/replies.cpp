// The routes' replies: one JSON value in the pretty layout, or the error body of a refusal.
#include "routes/replies.hpp"

#include <utility>

#include "process/timestamp.hpp"

namespace relay {

void respond_json_text(HttpRequest& request, std::uint16_t status, std::string json_text) {
  send_reply(request, HttpReply{status, std::move(json_text)});
}

void respond_shared_json_text(HttpRequest& request, std::uint16_t status,
                              std::shared_ptr<const std::string> json_text) {
  send_reply(request, HttpReply{status, {}, std::move(json_text)});
}

void respond_error(HttpRequest& request, std::uint16_t status, std::string_view message) {
  respond_json_text(request, status, error_body(message, current_timestamp()));
}

}  // namespace relay
