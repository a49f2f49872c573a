// An in-memory callback sender for route and callback tests: it records every post and answers
// as told, so no test of what the relay sends needs a socket.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "callbacks/callback_sender.hpp"

namespace relay {

// One post as the sender received it.
struct RecordedPost {
  std::string url;
  std::string secret;
  std::string json_body;
  std::string secret_base_url;
};

class RecordingCallbackSender : public CallbackSender {
 public:
  // Records the post, then answers with `failure` as its description when one is set, else
  // with success.
  tl::expected<void, std::string> post_json(const std::string& url, std::string_view secret,
                                            const std::string& json_body,
                                            std::string_view secret_base_url) override;

  std::vector<RecordedPost> posts;     // every post so far, in order
  std::optional<std::string> failure;  // may be changed between posts
};

}  // namespace relay
