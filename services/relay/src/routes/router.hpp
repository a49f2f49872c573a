// The relay's single request entry point: the route table and the dispatch to handlers.
#pragma once

#include <optional>
#include <string_view>

#include "callbacks/callback_config.hpp"
#include "server/http_request.hpp"
#include "sessions/session_store.hpp"

namespace relay {

enum class Route {
  kCreateSession,
  kReadiness,
  kHealth,
  kListSessions,
  kCapabilities,
  kJoin,
  kLeave,
  kListTransfers,
  kCreateTransfer,
  kPollSignals,
  kPostSignal,
  kNotFound,
};

// A request target cut at its first '?'. Both views point into the target.
struct SplitTarget {
  std::string_view path;
  std::optional<std::string_view> query;  // nothing when the target holds no '?'
};

SplitTarget split_target(std::string_view target);

// The route of `method` and `path`, and for the routes on one session its id (a view into
// `path`). Only "GET" and "POST" match, byte for byte; rows are tried in table order and the
// first match wins.
struct RouteMatch {
  Route route = Route::kNotFound;
  std::string_view session_id;
};

RouteMatch match_route(std::string_view method, std::string_view path);

// The session id of `path` for a route ending in `suffix`: "/sessions/" removed from the front
// as often as it stands there, then `suffix` from the back as often as it stands there, then
// every trailing '/'.
std::string_view extract_session_id(std::string_view path, std::string_view suffix);

// Whether the route that `method` and `target` (a request target as sent) match reads a body:
// create session, join, leave, request transfer and post signal do; the GET routes and
// "route not found" never do.
bool route_reads_body(std::string_view method, std::string_view target);

// Answers `request` through its route's handler, or with 404 "route not found". `callbacks` is
// nullptr when callbacks are off. Called by the request loop only, one request at a time.
void route_request(HttpRequest request, SessionStore& store, const CallbackConfig* callbacks);

}  // namespace relay
