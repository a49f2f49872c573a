// Which request heads the relay refuses, and the message of each refusal.
#include "server/request_head_check.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

namespace relay {

namespace http = boost::beast::http;

BufferedHead scan_buffered_head(std::string_view buffered) {
  const std::string_view within_limit = buffered.substr(0, kHeadLimitBytes);
  const std::size_t end_of_head = within_limit.find("\r\n\r\n");
  // The head's lines, each with its line ending; the blank line that ends them is not one.
  const std::string_view lines = end_of_head == std::string_view::npos
                                     ? within_limit
                                     : within_limit.substr(0, end_of_head + 2);
  for (std::size_t line_end = lines.find("\r\n"); line_end != std::string_view::npos;
       line_end = lines.find("\r\n", line_end + 2)) {
    const std::size_t next = line_end + 2;
    if (next < lines.size() && (lines[next] == ' ' || lines[next] == '\t')) {
      return BufferedHead::kFolded;
    }
  }
  const bool ready = end_of_head != std::string_view::npos || buffered.size() >= kHeadLimitBytes;
  return ready ? BufferedHead::kReady : BufferedHead::kIncomplete;
}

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
