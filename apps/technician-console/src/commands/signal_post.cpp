// Posting one signal, shared by `send-signal` and the control subcommands.
#include "commands/signal_post.hpp"

#include <vector>

#include "commands/base_url.hpp"
#include "util/output.hpp"

namespace console {

std::string signals_url(std::string_view relay, std::string_view session_id) {
  std::string url = trim_base_url(relay);
  url.append("/sessions/").append(session_id).append("/signals");
  return url;
}

std::string signal_body_text(const CreateSignalRequest& request) {
  std::string body;
  write_create_signal_request(body, request);
  return body;
}

Result<void> post_signal(HttpClient& client, std::string_view relay, std::string_view session_id,
                         const CreateSignalRequest& request, const RequestMessages& messages) {
  const HttpRequest post{HttpMethod::kPost, signals_url(relay, session_id),
                         signal_body_text(request)};
  Result<std::vector<RelaySignal>> signals =
      fetch_record(client, post, messages, &read_relay_signal_array);
  if (!signals) return tl::unexpected(std::move(signals.error()));
  // The relay answers with the session's whole list, so this counts the new signal too.
  print_line("signal_count=" + std::to_string(signals->size()));
  return {};
}

}  // namespace console
