/*
 * Tests the router. split_target cuts a target into path and query, and match_route maps a method
 * and path to a route and a session id. route_reads_body says which requests need their body read,
 * and route_request hands each request to its handler or to a 404 reply. Matching is exact in
 * method and letter case. Session routes are found by the path's /sessions/ prefix and route
 * suffix, and the session id cases pin down exactly which part of the path becomes the id.
 */
#include "routes/router.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/request_capture.hpp"

namespace relay {
namespace {

TEST(Router, SplitsTheTargetAtItsFirstQuestionMark) {
  const SplitTarget with_query = split_target("/sessions/s1/signals?after=1?x=2");
  EXPECT_EQ(with_query.path, "/sessions/s1/signals");
  // Only the first question mark splits, so any later ones stay inside the query.
  EXPECT_EQ(with_query.query, std::optional<std::string_view>("after=1?x=2"));
  const SplitTarget empty_query = split_target("/healthz?");
  EXPECT_EQ(empty_query.path, "/healthz");
  // A bare question mark gives an empty query, which is kept apart from having no query at all.
  EXPECT_EQ(empty_query.query, std::optional<std::string_view>(""));
  const SplitTarget no_query = split_target("/healthz");
  EXPECT_EQ(no_query.path, "/healthz");
  EXPECT_EQ(no_query.query, std::nullopt);
}

TEST(Router, MatchesRowsInTableOrderByteForByte) {
  struct Case {
    std::string method;
    std::string path;
    Route route;
  };
  // Methods and paths must match exactly, so lowercase get, HEAD, a capitalised path or a trailing
  // slash all miss. Session routes are found by their ending after the /sessions/ prefix. So
  // /sessions/join and /sessions/x/signals/join both land on kJoin, while /sessionsx/signals lacks
  // the prefix and misses.
  const Case cases[] = {
      {"POST", "/sessions", Route::kCreateSession},
      {"GET", "/readyz", Route::kReadiness},
      {"GET", "/healthz", Route::kHealth},
      {"GET", "/sessions", Route::kListSessions},
      {"GET", "/capabilities", Route::kCapabilities},
      {"POST", "/sessions/abc/join", Route::kJoin},
      {"POST", "/sessions/abc/leave", Route::kLeave},
      {"GET", "/sessions/abc/transfers", Route::kListTransfers},
      {"POST", "/sessions/abc/transfers", Route::kCreateTransfer},
      {"GET", "/sessions/abc/signals", Route::kPollSignals},
      {"POST", "/sessions/abc/signals", Route::kPostSignal},
      {"POST", "/sessions/join", Route::kJoin},
      {"POST", "/sessions/x/signals/join", Route::kJoin},
      {"POST", "/healthz", Route::kNotFound},
      {"HEAD", "/healthz", Route::kNotFound},
      {"PUT", "/sessions", Route::kNotFound},
      {"get", "/healthz", Route::kNotFound},
      {"GET", "/Healthz", Route::kNotFound},
      {"GET", "/healthz/", Route::kNotFound},
      {"GET", "/sessions/x/join", Route::kNotFound},
      {"POST", "/sessions/x/join/", Route::kNotFound},
      {"GET", "/sessions/", Route::kNotFound},
      {"POST", "/sessions/", Route::kNotFound},
      {"GET", "/sessionsx/signals", Route::kNotFound},
      {"POST", "/other/join", Route::kNotFound},
      {"DELETE", "/sessions/abc/join", Route::kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    EXPECT_EQ(match_route(c.method, c.path).route, c.route);
  }
}

TEST(Router, CutsTheSessionIdFromThePath) {
  struct Case {
    std::string method;
    std::string target;
    Route route;
    std::string session_id;
  };
  // The id is what lies between the /sessions/ prefix and the route suffix. Repeats of either, and
  // stray slashes, are cut from the ends. So /sessions/abc/join/join gives abc,
  // /sessions//sessions/abc/join gives abc, and /sessions//join gives the empty id. Slashes inside
  // the id stay, as in a/b, and percent escapes are not decoded.
  const Case cases[] = {
      {"POST", "/sessions/abc/join", Route::kJoin, "abc"},
      {"POST", "/sessions/abc//join", Route::kJoin, "abc"},
      {"POST", "/sessions/abc/join/join", Route::kJoin, "abc"},
      {"POST", "/sessions//sessions/abc/join", Route::kJoin, "abc"},
      {"POST", "/sessions//join", Route::kJoin, ""},
      {"POST", "/sessions/join", Route::kJoin, "join"},
      {"GET", "/sessions/signals", Route::kPollSignals, "signals"},
      {"GET", "/sessions/a%20b/signals?after=1", Route::kPollSignals, "a%20b"},
      {"POST", "/sessions/a/b/leave", Route::kLeave, "a/b"},
      {"GET", "/sessions/s1///transfers", Route::kListTransfers, "s1"},
      {"POST", "/sessions/s1/signals/signals", Route::kPostSignal, "s1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    // match_route sees only the path, so the query is split off first.
    const RouteMatch match = match_route(c.method, split_target(c.target).path);
    EXPECT_EQ(match.route, c.route);
    EXPECT_EQ(match.session_id, c.session_id);
  }
}

TEST(Router, UnmatchedRequestsGetRouteNotFound) {
  SessionStore store;
  struct Case {
    std::string method;
    std::string target;
  };
  // Each of these misses on method, on suffix or on a trailing slash.
  const Case cases[] = {{"POST", "/healthz"},
                        {"HEAD", "/healthz"},
                        {"GET", "/sessions/x/join"},
                        {"GET", "/sessions/"},
                        {"POST", "/sessions/abc/join/"},
                        {"GET", "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    const ReplyCapture capture;
    // The body is not JSON, so getting a 404 rather than a 400 shows that unmatched requests never
    // parse their body.
    route_request(capture.request(c.method, c.target, "{not read}"), store, nullptr);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_EQ(capture.last().status, 404);
    EXPECT_TRUE(std::regex_match(
        capture.last().body, std::regex("\\{\n  \"error\": \"route not found\",\n  \"ok\": false,\n"
                                        "  \"timestamp\": \"[1-9][0-9]*\"\n\\}")))
        << capture.last().body;
  }
}

TEST(Router, OnlyCreateJoinLeaveAndPostingRoutesReadABody) {
  struct Case {
    std::string method;
    std::string target;
    bool reads_body;
  };
  // route_reads_body takes the whole target and ignores its query, as the last row shows.
  // Unmatched targets read nothing, even when the method is POST.
  const Case cases[] = {
      {"POST", "/sessions", true},
      {"POST", "/sessions/s/join", true},
      {"POST", "/sessions/s/leave", true},
      {"POST", "/sessions/s/transfers", true},
      {"POST", "/sessions/s/signals?after=1", true},
      {"GET", "/sessions", false},
      {"GET", "/healthz", false},
      {"GET", "/readyz", false},
      {"GET", "/capabilities", false},
      {"GET", "/sessions/s/transfers", false},
      {"GET", "/sessions/s/signals?participant_id=p", false},
      {"POST", "/healthz", false},
      {"POST", "/nowhere", false},
      {"PUT", "/sessions", false},
      {"HEAD", "/sessions", false},
      {"post", "/sessions", false},
      {"POST", "/sessions/abc/join/", false},
      {"POST", "/sessions?x=1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    EXPECT_EQ(route_reads_body(c.method, c.target), c.reads_body);
  }
}

TEST(Router, HealthIgnoresTheQuery) {
  SessionStore store;
  const ReplyCapture capture;
  // The health reply names the service and carries a positive timestamp, whatever the query holds.
  route_request(capture.request("GET", "/healthz?probe=1"), store, nullptr);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 200);
  EXPECT_TRUE(std::regex_match(capture.last().body,
                               std::regex("\\{\n  \"ok\": true,\n  \"service\": \"imbrix\",\n"
                                          "  \"timestamp\": \"[1-9][0-9]*\"\n\\}")))
      << capture.last().body;
}

}  // namespace
}  // namespace relay
