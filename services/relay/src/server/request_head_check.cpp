// Which request heads the relay refuses, and the message of each refusal.
#include "server/request_head_check.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

namespace relay {

namespace http = boost::beast::http;

std::optional<std::string_view> head_error_message(const boost::beast::error_code& ec,
                                                   const http::fields& fields_so_far) {
  if (ec.category() != http::make_error_code(http::error::end_of_stream).category()) {
    return std::nullopt;
  }
  switch (static_cast<http::error>(ec.value())) {
    case http::error::end_of_stream:
      return std::nullopt;
    case http::error::header_limit:
    case http::error::buffer_overflow:
      return kRequestHeadTooLarge;
    case http::error::bad_content_length:
    case http::error::multiple_content_length:
      // A Content-Length after a Transfer-Encoding fails here, but the conflict is the framing.
      if (fields_so_far.count(http::field::transfer_encoding) > 0) return kInvalidTransferEncoding;
      return kInvalidContentLength;
    case http::error::bad_transfer_encoding:
      return kInvalidTransferEncoding;
    default:
      return kInvalidRequestHead;
  }
}

std::optional<std::string_view> framing_error_message(const http::request_header<>& head) {
  const http::fields& fields = head;
  const std::size_t encodings = fields.count(http::field::transfer_encoding);
  if (encodings == 0) return std::nullopt;
  // HTTP/1.0 has no Transfer-Encoding: an intermediary of that version frames the body some
  // other way, so chunked framing from such a client is as ambiguous as a conflicting length
  // (RFC 9112, section 6.1).
  if (head.version() < 11) return kInvalidTransferEncoding;
  // Any other coding, or chunked with a length beside it, would let a proxy in front of us
  // frame the body differently, and the rest of it would run as a request of its own.
  if (encodings > 1 || fields.count(http::field::content_length) > 0 ||
      !boost::beast::iequals(fields[http::field::transfer_encoding], "chunked")) {
    return kInvalidTransferEncoding;
  }
  return std::nullopt;
}

}  // namespace relay
