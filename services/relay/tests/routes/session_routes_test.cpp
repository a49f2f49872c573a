#include "routes/session_routes.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "routes/router.hpp"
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
    const auto list = jsonrec::read_json<RelaySessionList>(reply.body);
    EXPECT_TRUE(list.has_value()) << reply.body;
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
  const HttpReply& reply = send("GET", "/sessions?anything=1");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "{\n  \"sessions\": []\n}");
}

TEST_F(SessionRoutes, CreateAnswersTheNewEmptySession) {
  const HttpReply& reply =
      create(R"({"session_id":"s1","technician_id":"t","device_id":"d","customer_id":"c"})");
  EXPECT_EQ(reply.status, 200);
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
  EXPECT_EQ(stored->next_sequence, 1u);
}

TEST_F(SessionRoutes, RepeatedCreateReturnsTheStoredSessionUnchanged) {
  const std::string first =
      create(R"({"session_id":"s1","technician_id":"first","device_id":"d"})").body;
  {
    auto lock = lock_session_store(store_);
    lock.find("s1")->created_at = "1000";  // makes a second creation time stand out
  }
  const HttpReply& second = create(
      R"({"session_id":"s1","technician_id":"second","device_id":"other","customer_id":"c"})");
  EXPECT_EQ(second.status, 200);
  EXPECT_NE(second.body.find("\"technician_id\": \"first\""), std::string::npos) << second.body;
  EXPECT_NE(second.body.find("\"device_id\": \"d\""), std::string::npos);
  EXPECT_NE(second.body.find("\"customer_id\": null"), std::string::npos);
  EXPECT_NE(second.body.find("\"created_at\": \"1000\""), std::string::npos);
  EXPECT_EQ(listed_ids(), std::set<std::string>{"s1"});
}

TEST_F(SessionRoutes, EmptySessionIdCreatesASessionThatPathsCanReach) {
  EXPECT_EQ(create(R"({"session_id":"","technician_id":"t","device_id":"d"})").status, 200);
  const RouteMatch match = match_route("POST", "/sessions//join");
  auto lock = lock_session_store(store_);
  EXPECT_NE(lock.find(match.session_id), nullptr);
}

TEST_F(SessionRoutes, RejectedBodyCreatesNothing) {
  struct Case {
    std::string body;
    std::string error;
  };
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
  EXPECT_EQ(create(R"({"session_id":"s1","technician_id":"t","device_id":"d"})").status, 200);
  EXPECT_EQ(listed_ids(), std::set<std::string>{"s1"});
}

TEST_F(SessionRoutes, ListShowsEverySessionCreated) {
  for (const char* id : {"a", "b", "c", "a"}) {
    create(std::string(R"({"session_id":")") + id + R"(","technician_id":"t","device_id":"d"})");
  }
  EXPECT_EQ(listed_ids(), (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace relay
