/*
 * Drives session requests through the real router against one in-memory store, and checks both the
 * replies and what the store holds. SessionRoutes sends each request via route_request and returns
 * the captured reply, and listed_ids parses GET /sessions back into a set of ids. SessionListReuse
 * puts a grant secret in the environment and makes tokens for session s1. It checks that the store
 * keeps one shared list buffer across requests that change nothing and drops it on each change.
 * The next list must then equal session_list_text of the locked store.
 */
#include "routes/session_routes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>

#include <test_support/scoped_environment.hpp>

#include "routes/router.hpp"
#include "routes/session_list_text.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/request_capture.hpp"

namespace relay {
namespace {

// Routes requests through the real router against one store and keeps their replies.
class SessionRoutes : public ::testing::Test {
 protected:
  const HttpReply& send(const std::string& method, const std::string& target,
                        const std::string& body = {}) {
    route_request(capture_.request(method, target, body), store_, nullptr);
    return capture_.last();
  }

  const HttpReply& create(const std::string& body) { return send("POST", "/sessions", body); }

  std::set<std::string> listed_ids() {
    const HttpReply& reply = send("GET", "/sessions");
    EXPECT_EQ(reply.status, 200);
    // EXPECT rather than ASSERT lets a broken list still return, as an empty set, so the callers'
    // set comparisons show the difference.
    const auto list = jsonrec::read_json<RelaySessionList>(body_of(reply));
    EXPECT_TRUE(list.has_value()) << body_of(reply);
    std::set<std::string> ids;
    if (list) {
      for (const RelaySession& session : list->sessions) ids.insert(session.session_id);
    }
    return ids;
  }

  SessionStore store_;
  ReplyCapture capture_;
};

TEST_F(SessionRoutes, EmptyStoreListsNoSessions) {
  // The query is ignored, and an empty store still writes the sessions key with an empty array.
  const HttpReply& reply = send("GET", "/sessions?anything=1");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(body_of(reply), "{\n  \"sessions\": []\n}");
}

TEST_F(SessionRoutes, CreateAnswersTheNewEmptySession) {
  const HttpReply& reply =
      create(R"({"session_id":"s1","technician_id":"t","device_id":"d","customer_id":"c"})");
  EXPECT_EQ(reply.status, 200);
  // A new session has a positive creation time and empty lists. Its keys come in declaration order
  // rather than sorted order.
  EXPECT_TRUE(std::regex_match(reply.body, std::regex(R"(\{
  "session_id": "s1",
  "technician_id": "t",
  "device_id": "d",
  "customer_id": "c",
  "created_at": "[1-9][0-9]*",
  "participants": \[\],
  "transfers": \[\],
  "signals": \[\]
\})")))
      << reply.body;
  auto lock = lock_session_store(store_);
  const RelaySession* stored = lock.find("s1");
  ASSERT_NE(stored, nullptr);
  // The session has no signal yet, so the next sequence to hand out is 1.
  EXPECT_EQ(stored->next_sequence, 1u);
}

TEST_F(SessionRoutes, RepeatedCreateReturnsTheStoredSessionUnchanged) {
  const std::string first =
      create(R"({"session_id":"s1","technician_id":"first","device_id":"d"})").body;
  {
    auto lock = lock_session_store(store_);
    lock.find("s1")->created_at = "1000";  // makes a second creation time stand out
  }
  // Every field of the second body differs from the first, and the reply shows none of them: no
  // customer is added, and the creation time stays 1000.
  const HttpReply& second = create(
      R"({"session_id":"s1","technician_id":"second","device_id":"other","customer_id":"c"})");
  EXPECT_EQ(second.status, 200);
  EXPECT_NE(second.body.find("\"technician_id\": \"first\""), std::string::npos) << second.body;
  EXPECT_NE(second.body.find("\"device_id\": \"d\""), std::string::npos);
  EXPECT_NE(second.body.find("\"customer_id\": null"), std::string::npos);
  EXPECT_NE(second.body.find("\"created_at\": \"1000\""), std::string::npos);
  // The id is still listed only once.
  EXPECT_EQ(listed_ids(), std::set<std::string>{"s1"});
}

TEST_F(SessionRoutes, EmptySessionIdCreatesASessionThatPathsCanReach) {
  EXPECT_EQ(create(R"({"session_id":"","technician_id":"t","device_id":"d"})").status, 200);
  // The doubled slash yields the empty id, so the store must find the session under that id.
  const RouteMatch match = match_route("POST", "/sessions//join");
  auto lock = lock_session_store(store_);
  EXPECT_NE(lock.find(match.session_id), nullptr);
}

TEST_F(SessionRoutes, RejectedBodyCreatesNothing) {
  struct Case {
    std::string body;
    std::string error;
  };
  // The bodies fail at different steps: a missing field, bytes that are not valid UTF-8, and no
  // body at all.
  const Case cases[] = {
      {R"({"session_id":"s1","technician_id":"t"})",
       "invalid json body: missing field `device_id` at line 1 column 39"},
      {"{\"session_id\":\"s1\xC3\",\"technician_id\":\"t\",\"device_id\":\"d\"}",
       "unable to read request body: stream did not contain valid UTF-8"},
      {"", "invalid json body: EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const HttpReply& reply = create(c.body);
    EXPECT_EQ(reply.status, 400);
    EXPECT_NE(reply.body.find("\"error\": \"" + c.error + "\""), std::string::npos) << reply.body;
  }
  EXPECT_TRUE(listed_ids().empty());
  // A refused body leaves no partial session behind, so the same id can still be created.
  EXPECT_EQ(create(R"({"session_id":"s1","technician_id":"t","device_id":"d"})").status, 200);
  EXPECT_EQ(listed_ids(), std::set<std::string>{"s1"});
}

TEST_F(SessionRoutes, ListShowsEverySessionCreated) {
  for (const char* id : {"a", "b", "c", "a"}) {
    create(std::string(R"({"session_id":")") + id + R"(","technician_id":"t","device_id":"d"})");
  }
  // Repeating a create for a known id adds no second entry.
  EXPECT_EQ(listed_ids(), (std::set<std::string>{"a", "b", "c"}));
}

constexpr std::string_view kListSecret = "list-test-secret";

// The list reply kept by the store between changes, watched through the router.
class SessionListReuse : public SessionRoutes {
 protected:
  // Members are initialised before this body runs, so the grant secret is already in the
  // environment when s1 is created.
  SessionListReuse() {
    create(R"({"session_id":"s1","technician_id":"t","device_id":"d"})");
    replies_kept_ = capture_.count();
  }

  // The buffer the next list sends; the capture keeps no reply of it.
  std::shared_ptr<const std::string> list_buffer() {
    // Clearing the captured replies drops their hold on the buffer, leaving the caller and the
    // store as its only owners.
    const std::shared_ptr<const std::string> buffer = send("GET", "/sessions").shared_body;
    capture_.replies->clear();
    return buffer;
  }

  static std::string token(std::string_view participant = "p1") {
    // The token is for session s1 and is made with kListSecret, the same secret the fixture puts
    // in the environment.
    return grant_for(kListSecret, "s1", participant, "technician",
                     {"signal", "control", "file-transfer"});
  }

  static std::string join_body(std::string_view participant, const std::string& token) {
    return R"({"participant_id":")" + std::string(participant) +
           R"(","role":"technician","token":")" + token + "\"}";
  }

  static std::string transfer_body(const std::string& token) {
    return R"({"transfer_id":"x1","participant_id":"p1","role":"technician","file_name":"f",)"
           R"("direction":"upload","size_bytes":5,"token":")" +
           token + "\"}";
  }

  static std::string signal_body(const std::string& token) {
    return R"({"from_participant_id":"p1","kind":"capture.request","payload":{"a":1},)"
           R"("token":")" +
           token + "\"}";
  }

  const test_support::ScopedEnvironment secret_{grant_secret_environment(std::string(kListSecret))};
  std::size_t replies_kept_ = 0;
};

TEST_F(SessionListReuse, ListsOfAnUnchangedStoreSendOneBuffer) {
  const std::shared_ptr<const std::string> first = list_buffer();
  ASSERT_NE(first, nullptr);
  // A list from an unchanged store sends the kept buffer, which leaves the plain body empty.
  EXPECT_TRUE(send("GET", "/sessions").body.empty());
  // Requests that read the store, or are refused before they change it, leave the buffer kept.
  const struct {
    const char* method;
    const char* target;
    std::string body;
    int status;
  } requests[] = {
      {"GET", "/sessions/s1/signals", "", 200},
      {"GET", "/sessions/s1/transfers", "", 200},
      {"GET", "/healthz", "", 200},
      {"POST", "/sessions", R"({"session_id":"s1","technician_id":"x","device_id":"y"})", 200},
      {"POST", "/sessions", R"({"session_id":"s2"})", 400},
      {"POST", "/sessions/s1/join", join_body("p1", "bad"), 401},
      {"POST", "/sessions/s1/leave", join_body("p1", token()), 404},
      {"POST", "/sessions/nope/transfers", transfer_body(token()), 404},
      {"POST", "/sessions/s1/transfers", transfer_body(token("p2")), 401},
      {"POST", "/sessions/s1/signals", signal_body("bad"), 401},
  };
  // The repeated create answers 200 yet changes nothing, a leave before any join answers 404, and
  // a token for p2 against a body from p1 is refused. Each of these leaves the same buffer in
  // place.
  for (const auto& r : requests) {
    SCOPED_TRACE(std::string(r.method) + " " + r.target);
    EXPECT_EQ(send(r.method, r.target, r.body).status, r.status) << capture_.last().body;
    // Pointer equality shows the store sent the same kept buffer, not a fresh copy with equal
    // text.
    EXPECT_EQ(list_buffer(), first);
  }
}

TEST_F(SessionListReuse, EveryChangeDropsTheBufferAndTheNextListShowsIt) {
  // Join, leave and rejoin come before the transfer and the signal, all for p1 with a valid token,
  // and each must answer 200.
  const struct {
    const char* method;
    const char* target;
    std::string body;
  } changes[] = {
      {"POST", "/sessions", R"({"session_id":"s2","technician_id":"t","device_id":"d"})"},
      {"POST", "/sessions/s1/join", join_body("p1", token())},
      {"POST", "/sessions/s1/leave", join_body("p1", token())},
      {"POST", "/sessions/s1/join", join_body("p1", token())},
      {"POST", "/sessions/s1/transfers", transfer_body(token())},
      {"POST", "/sessions/s1/signals", signal_body(token())},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(std::string(change.method) + " " + change.target);
    std::shared_ptr<const std::string> before = list_buffer();
    // The text is copied out before the pointer is dropped, so it can still be compared after the
    // store lets go.
    const std::string text_before = *before;
    const std::weak_ptr<const std::string> watched = before;
    // With the local pointer gone, the store is the only owner, so the expiry checked below can
    // only come from the store.
    before.reset();
    ASSERT_FALSE(watched.expired());  // the store keeps it
    EXPECT_EQ(send(change.method, change.target, change.body).status, 200) << capture_.last().body;
    EXPECT_TRUE(watched.expired());
    const std::shared_ptr<const std::string> after = list_buffer();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(*after, text_before);
    // The lock is held while the reference text is written, and the new buffer must equal it.
    auto lock = lock_session_store(store_);
    EXPECT_EQ(*after, session_list_text(lock.sessions_to_read()));
  }
}

}  // namespace
}  // namespace relay
