// What a connection needs to know of a request's framing, apart from the request itself.
#include "server/request_framing.hpp"

#include <string>

#include <boost/beast/http/error.hpp>

namespace relay {

HttpRequest request_of(const boost::beast::http::request_header<>& head) {
  HttpRequest request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  return request;
}

std::size_t leading_empty_lines(std::string_view bytes) {
  std::size_t length = 0;
  while (length < bytes.size()) {
    if (bytes[length] == '\n') {
      ++length;
    } else if (bytes.substr(length, 2) == "\r\n") {
      length += 2;
    } else {
      break;
    }
  }
  return length;
}

bool is_unreadable_body(const boost::beast::error_code& ec) {
  namespace http = boost::beast::http;
  return ec.category() == http::make_error_code(http::error::partial_message).category();
}

}  // namespace relay
