// The one blocking HTTP client that carries every platform callback.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "callbacks/callback_sender.hpp"

namespace relay {

// Holds one easy handle whose connection cache outlives each request, so callbacks to the same
// platform reuse their connection. Not safe for concurrent use: the relay calls it from its main
// thread only.
class CallbackClient : public CallbackSender {
 public:
  ~CallbackClient() override;
  CallbackClient(const CallbackClient&) = delete;
  CallbackClient& operator=(const CallbackClient&) = delete;

  // POSTs `json_body` to the absolute http or https `url` with "Content-Type: application/json"
  // and waits for the final reply's status, never longer than the client's total time-out for
  // the whole redirect chain. Redirects (301, 302, 303, 307, 308 with a Location; at most ten,
  // http and https only) are followed hop by hop: 301, 302 and 303 turn the POST into a GET
  // without body or Content-Type, 307 and 308 keep both. "x-relay-secret: {secret}" is sent on
  // a hop only when its scheme, host and port equal those of `secret_base_url`. Once a reply's
  // status has arrived its body is never waited for: what arrives within a short grace is
  // drained so the connection can be reused, and whatever then goes wrong with the body
  // changes nothing; the grace and the total time-out are given to build_callback_client.
  // Returns success for any final status outside 400..599; otherwise the error's description:
  // - a secret holding a control character other than tab, or a url without a scheme the client
  //   can parse: nothing is sent;
  // - a transport failure or time-out before a reply's status arrived: the transport's own
  //   description;
  // - a redirect beyond the tenth, to a Location that does not resolve, or to a scheme other
  //   than http and https: the reason, as next_hop gives it (redirect_hops.hpp);
  // - a status 400..499 / 500..599: "HTTP status client error ({code} {reason}) for url ({url})"
  //   / "HTTP status server error (...)", with the url that gave the status.
  [[nodiscard]] tl::expected<void, std::string> post_json(
      const std::string& url, std::string_view secret, const std::string& json_body,
      std::string_view secret_base_url) override;

 private:
  struct Handle;
  explicit CallbackClient(std::unique_ptr<Handle> handle);
  friend tl::expected<std::shared_ptr<CallbackClient>, std::string> build_callback_client(
      std::chrono::milliseconds total_timeout, std::chrono::milliseconds body_drain_grace);

  std::unique_ptr<Handle> handle_;
};

// Builds the client: redirects followed as post_json tells, the proxy environment honoured,
// "Accept: */*", no user agent, no retry and `total_timeout` for each post (connections,
// redirects and replies included); a hop's reply body is drained for at most `body_drain_grace`
// after its head. Fails only when the HTTP library cannot be initialised or cannot give a handle;
// the error is its description.
[[nodiscard]] tl::expected<std::shared_ptr<CallbackClient>, std::string> build_callback_client(
    std::chrono::milliseconds total_timeout, std::chrono::milliseconds body_drain_grace);

}  // namespace relay
