// The seam every platform callback goes through: one POST of a JSON body, its outcome a value.
#pragma once

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace relay {

// Implemented by the libcurl client (callback_client.hpp) and, in tests, by a recorder that
// keeps the calls in memory. Called from the relay's main thread only.
class CallbackSender {
 public:
  virtual ~CallbackSender() = default;

  // POSTs `json_body` to `url`, sending "x-relay-secret: {secret}" only to hops that share the
  // origin of `secret_base_url`, and waits for the final reply. Success for any final status
  // outside 400..599; otherwise the failure's description, one line of text.
  [[nodiscard]] virtual tl::expected<void, std::string> post_json(
      const std::string& url, std::string_view secret, const std::string& json_body,
      std::string_view secret_base_url) = 0;
};

}  // namespace relay
