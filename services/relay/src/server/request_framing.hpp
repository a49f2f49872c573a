// What a connection needs to know of a request's framing, apart from the request itself.
#pragma once

#include <cstddef>
#include <string_view>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/verb.hpp>

#include "server/http_request.hpp"

namespace relay {

// What the reply needs to know of its request once the request has left the connection.
struct ReplyFraming {
  unsigned version = 11;
  bool keep_alive = true;
  bool head = false;  // headers only: the body is framed but not sent
};

template <class Parser>
ReplyFraming framing_of(const Parser& parser) {
  const auto& head = parser.get();
  return {head.version(), parser.keep_alive(), head.method() == boost::beast::http::verb::head};
}

// The request with its method and target; no body, no respond operation yet.
HttpRequest request_of(const boost::beast::http::request_header<>& head);

// The length of the run of empty lines (CRLF, or a bare LF) that `bytes` starts with. A client
// may send one after a body it framed itself; RFC 9112, section 2.2, asks a server to ignore
// at least one before a request line.
std::size_t leading_empty_lines(std::string_view bytes);

// A body that cannot be read because of what the client sent (a bad chunk, its end of stream
// before the body's end) rather than because the connection broke or was closed by us.
bool is_unreadable_body(const boost::beast::error_code& ec);

}  // namespace relay
