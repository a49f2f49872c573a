// Building requests in memory, capturing the replies the relay writes to them, and reading the
// message of an error reply.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/record.hpp>
#include <json_records/value.hpp>

#include "server/http_request.hpp"

namespace relay {

// Every reply written to the requests made by one capture, in order.
struct ReplyCapture {
  std::shared_ptr<std::vector<HttpReply>> replies = std::make_shared<std::vector<HttpReply>>();

  HttpRequest request(std::string_view method, std::string_view target,
                      std::string_view body = {}) const {
    HttpRequest made;
    made.method = std::string(method);
    made.target = std::string(target);
    made.body = std::string(body);
    made.respond = [replies = replies](HttpReply reply) { replies->push_back(std::move(reply)); };
    return made;
  }

  std::size_t count() const { return replies->size(); }
  const HttpReply& last() const { return replies->back(); }
};

// The body `reply` sends, whether its own or shared with other replies.
inline const std::string& body_of(const HttpReply& reply) {
  return reply.shared_body ? *reply.shared_body : reply.body;
}

// The "error" text of an error reply body; "unreadable: ..." when the body holds none.
inline std::string error_message(std::string_view body) {
  const auto value = jsonrec::read_json<jsonrec::Value>(body);
  if (!value) return "unreadable: " + value.error().display();
  const jsonrec::Value* error = value->find("error");
  if (!error || !error->as_string()) return "unreadable: no error text";
  return *error->as_string();
}

}  // namespace relay
