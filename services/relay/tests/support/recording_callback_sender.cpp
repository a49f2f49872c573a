// An in-memory callback sender for route and callback tests.
#include "support/recording_callback_sender.hpp"

namespace relay {

tl::expected<void, std::string> RecordingCallbackSender::post_json(
    const std::string& url, std::string_view secret, const std::string& json_body,
    std::string_view secret_base_url) {
  posts.push_back(RecordedPost{url, std::string(secret), json_body, std::string(secret_base_url)});
  if (failure) return tl::unexpected(*failure);
  return {};
}

}  // namespace relay
