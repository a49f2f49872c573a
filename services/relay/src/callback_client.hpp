// The one blocking HTTP client that carries every platform callback.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace relay {

// Holds one easy handle whose connection cache outlives each request, so callbacks to the same
// platform reuse their connection. Not safe for concurrent use: the relay calls it from its main
// thread only.
class CallbackClient {
 public:
  ~CallbackClient();
  CallbackClient(const CallbackClient&) = delete;
  CallbackClient& operator=(const CallbackClient&) = delete;

  // POSTs `json_body` to the absolute http or https `url` with the headers
  // "x-relay-secret: {secret}" and "Content-Type: application/json", follows redirects and
  // waits for the final reply's status, never longer than the client's total time-out. The
  // reply body is never read: what arrives within a short grace is drained so the connection can
  // be reused, and a body still missing after that is given up on. Returns success for any final status outside 400..599; otherwise the
  // error's description:
  // - a secret holding a control character other than tab, or a url without a scheme the client
  //   can parse: nothing is sent;
  // - a transport failure or time-out: the transport's own description;
  // - a status 400..499 / 500..599: "HTTP status client error ({code} {reason}) for url ({url})"
  //   / "HTTP status server error (...)", with the url that gave the status.
  [[nodiscard]] tl::expected<void, std::string> post_json(const std::string& url,
                                                          std::string_view secret,
                                                          const std::string& json_body);

 private:
  struct Handle;
  explicit CallbackClient(std::unique_ptr<Handle> handle);
  friend tl::expected<std::shared_ptr<CallbackClient>, std::string> build_callback_client(
      std::chrono::milliseconds total_timeout);

  std::unique_ptr<Handle> handle_;
};

// Builds the client with redirects followed, the proxy environment honoured, "Accept: */*", no
// user agent, no retry and `total_timeout` for each request (connection, redirects and reply
// included). Fails only when the HTTP library cannot be initialised or cannot give a handle; the
// error is its description.
[[nodiscard]] tl::expected<std::shared_ptr<CallbackClient>, std::string> build_callback_client(
    std::chrono::milliseconds total_timeout);

}  // namespace relay
