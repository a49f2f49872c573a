// Which request heads the relay refuses, and the message of each refusal.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>

namespace relay {

inline constexpr std::string_view kInvalidRequestHead = "invalid request head";
inline constexpr std::string_view kRequestHeadTooLarge = "request head too large";
inline constexpr std::string_view kInvalidContentLength = "invalid content length";
inline constexpr std::string_view kInvalidTransferEncoding = "invalid transfer encoding";

// The library's limit on a head, request line included.
inline constexpr std::size_t kHeadLimitBytes = 8 * 1024;

// How far the bytes buffered for a head have come. The library would join a folded header line
// (one that begins with a blank: obsolete line folding) to the line before it, in a buffer of
// its own that is smaller than the head limit, and call a head too large when the joined value
// does not fit; so the raw head is looked at before the library parses it, and a folded line is
// refused as a malformed head whatever its length.
enum class BufferedHead {
  kIncomplete,  // neither the end of the head nor the head limit is buffered yet: read on
  kReady,       // the head is complete, or at the limit: the library parses (or limits) it
  kFolded,      // a header line is folded: refused with kInvalidRequestHead
};

// Looks at `buffered`, the bytes read since the head began (empty lines before it dropped).
[[nodiscard]] BufferedHead scan_buffered_head(std::string_view buffered);

// The 400 message for a head that failed to parse with `ec`; `fields_so_far` holds the header
// fields read before the failure. Nothing when the failure is not the client's malformed head
// (a socket error, or a connection that ended before its first byte): such a connection is just
// closed.
std::optional<std::string_view> head_error_message(const boost::beast::error_code& ec,
                                                   const boost::beast::http::fields& fields_so_far);

// The 400 message for a head that parsed but whose body framing is not exactly one of: no
// framing, one Content-Length value, or (from HTTP/1.1 on) a single Transfer-Encoding of
// "chunked" alone. Nothing when the framing is sound.
std::optional<std::string_view> framing_error_message(
    const boost::beast::http::request_header<>& head);

}  // namespace relay
