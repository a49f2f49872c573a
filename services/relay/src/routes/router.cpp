// The relay's single request entry point: the route table and the dispatch to handlers.
#include "routes/router.hpp"

#include <array>

#include "routes/fixed_routes.hpp"
#include "routes/join_leave_routes.hpp"
#include "routes/replies.hpp"
#include "routes/session_routes.hpp"
#include "routes/signal_routes.hpp"
#include "routes/transfer_routes.hpp"

namespace relay {

namespace {

constexpr std::string_view kSessionsPrefix = "/sessions/";

struct ExactRow {
  std::string_view method;
  std::string_view path;
  Route route;
};

struct SuffixRow {
  std::string_view method;
  std::string_view suffix;
  Route route;
};

// Exact rows are tried before suffix rows, so a path that is exactly "/sessions" never reaches
// session-id extraction; GET and POST on it pick different routes.
constexpr std::array<ExactRow, 5> kExactRows = {{
    {"POST", "/sessions", Route::kCreateSession},
    {"GET", "/readyz", Route::kReadiness},
    {"GET", "/healthz", Route::kHealth},
    {"GET", "/sessions", Route::kListSessions},
    {"GET", "/capabilities", Route::kCapabilities},
}};

// Matched with ends_with on paths under "/sessions/": "/sessions/abc/join" gives kJoin with
// session id "abc".
constexpr std::array<SuffixRow, 6> kSuffixRows = {{
    {"POST", "/join", Route::kJoin},
    {"POST", "/leave", Route::kLeave},
    {"GET", "/transfers", Route::kListTransfers},
    {"POST", "/transfers", Route::kCreateTransfer},
    {"GET", "/signals", Route::kPollSignals},
    {"POST", "/signals", Route::kPostSignal},
}};

// Every route except kNotFound returns from inside the switch, so only kNotFound reaches the 404
// below; a new Route needs a case here and in route_reads_body.
void dispatch(Route route, HttpRequest& request, SessionStore& store,
              const CallbackConfig* callbacks, std::string_view session_id,
              std::optional<std::string_view> query) {
  switch (route) {
    case Route::kCreateSession:
      return handle_create_session(request, store);
    case Route::kReadiness:
      return handle_readiness(request);
    case Route::kHealth:
      return handle_health(request);
    case Route::kListSessions:
      return handle_list_sessions(request, store);
    case Route::kCapabilities:
      return handle_capabilities(request);
    case Route::kJoin:
      return handle_join(request, store, callbacks, session_id);
    case Route::kLeave:
      return handle_leave(request, store, callbacks, session_id);
    case Route::kListTransfers:
      return handle_list_transfers(request, store, session_id);
    case Route::kCreateTransfer:
      return handle_create_transfer(request, store, session_id);
    case Route::kPollSignals:
      return handle_poll_signals(request, store, session_id, query);
    case Route::kPostSignal:
      return handle_post_signal(request, store, session_id);
    case Route::kNotFound:
      break;
  }
  respond_error(request, kStatusNotFound, "route not found");
}

}  // namespace

// Cut at the first '?' only: "/a?b?c" gives path "/a" and query "b?c", while "/a?" gives an empty
// but present query, unlike "/a", which gives none.
SplitTarget split_target(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {target, std::nullopt};
  return {target.substr(0, question), target.substr(question + 1)};
}

// "/sessions//join" loses its prefix and then its suffix, leaving an empty session id, which the
// handlers receive as it is.
std::string_view extract_session_id(std::string_view path, std::string_view suffix) {
  while (path.starts_with(kSessionsPrefix)) path.remove_prefix(kSessionsPrefix.size());
  while (!suffix.empty() && path.ends_with(suffix)) path.remove_suffix(suffix.size());
  while (path.ends_with('/')) path.remove_suffix(1);
  return path;
}

RouteMatch match_route(std::string_view method, std::string_view path) {
  // Any other method returns the default RouteMatch, kNotFound with an empty id, before either
  // table is scanned.
  if (method != "GET" && method != "POST") return {};
  for (const ExactRow& row : kExactRows) {
    if (method == row.method && path == row.path) return {row.route, {}};
  }
  // Without this check a suffix row would also match paths such as "/other/join".
  if (!path.starts_with(kSessionsPrefix)) return {};
  for (const SuffixRow& row : kSuffixRows) {
    if (method == row.method && path.ends_with(row.suffix)) {
      return {row.route, extract_session_id(path, row.suffix)};
    }
  }
  return {};
}

// Repeats the same split and match that route_request uses, so this answer always agrees with the
// route that would handle the request.
bool route_reads_body(std::string_view method, std::string_view target) {
  switch (match_route(method, split_target(target).path).route) {
    case Route::kCreateSession:
    case Route::kJoin:
    case Route::kLeave:
    case Route::kCreateTransfer:
    case Route::kPostSignal:
      return true;
    case Route::kReadiness:
    case Route::kHealth:
    case Route::kListSessions:
    case Route::kCapabilities:
    case Route::kListTransfers:
    case Route::kPollSignals:
    case Route::kNotFound:
      break;
  }
  return false;
}

// The request is taken by value, so this call owns it; dispatch and the handlers receive it by
// reference.
void route_request(HttpRequest request, SessionStore& store, const CallbackConfig* callbacks) {
  // The views below point into request.target, which stays put for the whole call.
  const SplitTarget target = split_target(request.target);
  const RouteMatch match = match_route(request.method, target.path);
  dispatch(match.route, request, store, callbacks, match.session_id, target.query);
}

}  // namespace relay
