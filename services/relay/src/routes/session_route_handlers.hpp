// The handlers of the routes on one session: join and leave, transfers and signals.
//
// The router cuts `session_id` from the path (not decoded; possibly empty) and hands it over
// with the request; the view points into request.target. Each handler answers the request
// exactly once.
#pragma once

#include <optional>
#include <string_view>

#include "callbacks/callback_config.hpp"
#include "server/http_request.hpp"
#include "sessions/session_store.hpp"

namespace relay {

// POST /sessions/{id}/join and /leave. `callbacks` is nullptr when callbacks are off.
void handle_join(HttpRequest& request, SessionStore& store, const CallbackConfig* callbacks,
                 std::string_view session_id);
void handle_leave(HttpRequest& request, SessionStore& store, const CallbackConfig* callbacks,
                  std::string_view session_id);

// GET and POST /sessions/{id}/transfers.
void handle_list_transfers(HttpRequest& request, SessionStore& store,
                           std::string_view session_id);
void handle_create_transfer(HttpRequest& request, SessionStore& store,
                            std::string_view session_id);

// GET /sessions/{id}/signals: `query` is the target's text after its first '?', or nothing when
// the target holds no '?'.
void handle_poll_signals(HttpRequest& request, SessionStore& store, std::string_view session_id,
                         std::optional<std::string_view> query);

// POST /sessions/{id}/signals.
void handle_post_signal(HttpRequest& request, SessionStore& store, std::string_view session_id);

}  // namespace relay
