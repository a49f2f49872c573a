// The blocking HTTP client seam of the console: requests, replies and the three ways they fail.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <json_records/read_error.hpp>

#include "util/error.hpp"

namespace console {

// Texts that both the client seam and the libcurl client put into their errors.
inline constexpr std::string_view kBodyDecodeFailed = "error decoding response body";
inline constexpr std::string_view kOutOfMemory = "out of memory";

enum class HttpMethod { kGet, kPost };

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;        // handed to the client as typed; not escaped
  std::string json_body;  // sent with content type "application/json" on POST; unused on GET
};

// A reply whose status and headers arrived. The body was read (or failed to be) before `send`
// returned, except for a status from 400 to 599, whose body is never read.
struct HttpReply {
  std::string url;  // the request URL, named in status errors
  long status = 0;
  Result<std::string> body;  // the whole body, or why it could not be read in full or in time
};

// How long a request may take: `head` until the final reply's status and headers are in,
// then `body` more for the rest.
struct HttpLimits {
  std::chrono::milliseconds head{30'000};
  std::chrono::milliseconds body{30'000};
};

// One per run, shared by the subcommand's steps. Not thread-safe.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends `request`, following redirects, and waits for the final reply. Errors (the send
  // failures): "builder error" for a URL the client cannot use, with nothing sent;
  // "error sending request for url ({url})" over the client's reasons for a failure before the
  // final status and headers arrived ("operation timed out" when `head` passed, "too many
  // redirects" after the tenth, "reply head is too large" for a head the client cannot take).
  [[nodiscard]] virtual Result<HttpReply> send(const HttpRequest& request) = 0;
};

[[nodiscard]] inline Result<HttpReply> http_get(HttpClient& client, std::string url) {
  return client.send(HttpRequest{HttpMethod::kGet, std::move(url), {}});
}

[[nodiscard]] inline Result<HttpReply> http_post_json(HttpClient& client, std::string url,
                                                      std::string json_body) {
  return client.send(HttpRequest{HttpMethod::kPost, std::move(url), std::move(json_body)});
}

// The standard reason phrase of `status`, or "<unknown status code>".
[[nodiscard]] std::string http_reason_phrase(long status);

// Success for every status outside 400 to 599. Otherwise one error:
// "HTTP status client error ({code} {reason}) for url ({url})" for 4xx,
// "HTTP status server error (...) for url (...)" for 5xx.
[[nodiscard]] Result<void> check_status(const HttpReply& reply);

// The reply's body. Errors: "error decoding response body" over "operation timed out" when it did
// not arrive in time; "request or response body error" over the client's reason when the
// connection failed while it was read, or over "reply body does not fit in memory".
[[nodiscard]] Result<std::string> read_body(HttpReply&& reply);

// "error decoding response body" over the reader's "{message} at line {line} column {column}".
[[nodiscard]] Error body_decode_error(const jsonrec::ReadError& error);

}  // namespace console
