// The signal routes: post a signal into a session's stream, and poll the stream.
#include "routes/signal_routes.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "grants/grant_roles.hpp"
#include "grants/grant_token.hpp"
#include "process/timestamp.hpp"
#include "routes/record_replies.hpp"
#include "routes/replies.hpp"
#include "routes/request_body.hpp"
#include "routes/signal_poll.hpp"
#include "sessions/api_records.hpp"
#include "sessions/signal_kind.hpp"
#include "sessions/signal_stream.hpp"

namespace relay {

// The grant and capability are checked before the lock is taken and the session looked up, so
// an unknown session answers 401 for a failing grant and 404 only for a valid one.
void handle_post_signal(HttpRequest& request, SessionStore& store, std::string_view session_id) {
  auto body = read_request_body(request, read_create_signal_request);
  if (!body) return respond_error(request, kStatusBadRequest, body.error());
  if (is_blank_signal_kind(body->kind)) {
    return respond_error(request, kStatusBadRequest, "signal kind is required");
  }
  const auto claims = verify_signal_grant(body->token, session_id, body->from_participant_id);
  if (!claims) return respond_error(request, kStatusUnauthorized, claims.error());
  const auto allowed = require_capability(claims->capabilities, signal_capability(body->kind));
  if (!allowed) return respond_error(request, kStatusUnauthorized, allowed.error());
  auto lock = lock_session_store(store);
  const RelaySession* found = lock.find_to_read(session_id);
  if (!found) return respond_error(request, kStatusNotFound, kSessionNotFound);
  RelaySession& session = lock.change(*found);
  // The payload was read straight into the compact text that the store keeps.
  const std::string created_at = current_timestamp();
  std::optional<std::string_view> to;
  if (body->to_participant_id) to = *body->to_participant_id;
  append_signal(session,
                {body->from_participant_id, to, body->kind, body->payload.text, created_at});
  // Written under the lock straight from the stream: the reply text is the copy.
  respond_signal_list(request, session.signals);
}

// The reply text is written from the stream under the lock and handed over once it is released.
void handle_poll_signals(HttpRequest& request, SessionStore& store, std::string_view session_id,
                         std::optional<std::string_view> query) {
  const PollQuery poll = read_poll_query(query);
  std::string body;
  {
    auto lock = lock_session_store(store);
    const RelaySession* session = lock.find_to_read(session_id);
    if (!session) return respond_error(request, kStatusNotFound, kSessionNotFound);
    const auto selected = signals_after(session->signals, poll.after, [&](const StoredSignal& s) {
      return passes_poll_filter(s, poll.participant);
    });
    body = signal_poll_text(selected, session->next_sequence);
  }
  respond_json_text(request, kStatusOk, std::move(body));
}

}  // namespace relay
