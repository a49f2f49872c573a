/*
 * Tests the join and leave handlers against a real SessionStore and a RecordingCallbackSender that
 * records each callback post instead of sending it. The fixture seeds a session, sets the grant
 * secret in the environment, and calls the handlers the way the router does, with tokens signed by
 * grant_for. Cases pin down three things. First, the order of checks: body, grant, session,
 * participant. Second, the participant list each reply carries. Third, which callbacks follow:
 * connect or disconnect on every successful call, recording start when a join leaves exactly one
 * participant connected, and completion when a leave leaves none.
 */
#include "routes/join_leave_routes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/record.hpp>
#include <test_support/scoped_environment.hpp>

#include "callbacks/callback_config.hpp"
#include "process/timestamp.hpp"
#include "routes/replies.hpp"
#include "server/http_request.hpp"
#include "sessions/session_store.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/join_leave_test_support.hpp"
#include "support/recording_callback_sender.hpp"
#include "support/request_capture.hpp"
#include "support/session_store_setup.hpp"

namespace relay {
namespace {

// Base url given to CallbackConfig. callback_routes strips it together with the session path so
// that only the route tail is compared.
constexpr std::string_view kApiBase = "http://platform.test/api";

enum class JoinOrLeave { kJoin, kLeave };

// Also the last segment of the request target built in call.
const char* route_name(JoinOrLeave route) { return route == JoinOrLeave::kJoin ? "join" : "leave"; }

// True when `reply` is the error body for `message` stamped with a second in [before, after].
bool is_error_reply(const HttpReply& reply, std::string_view message, std::uint64_t before,
                    std::uint64_t after) {
  // The handler stamps a second that the test cannot know, so every second from before to after
  // inclusive is tried. Example: before 100 and after 101 tries 100, then 101.
  for (std::uint64_t t = before; t <= after; ++t) {
    if (reply.body == error_body(message, std::to_string(t))) return true;
  }
  return false;
}

class JoinLeaveRoutesTest : public ::testing::Test {
 protected:
  // Each test starts with kSession in the store. Tests that need particular participants call
  // put_session again with a list.
  void SetUp() override { put_session(store_, kSession); }

  std::size_t stored_session_count() {
    // The lock object must stay alive while sessions() is read.
    auto lock = lock_session_store(store_);
    return lock.sessions().size();
  }

  // Runs the route's handler on a request for `session_id` the way the router does (the id a
  // view into the target) and returns its one reply.
  HttpReply call(JoinOrLeave route, std::string_view session_id, const std::string& body,
                 bool callbacks_on = true) {
    const ReplyCapture capture;
    HttpRequest request = capture.request(
        "POST", "/sessions/" + std::string(session_id) + "/" + route_name(route), body);
    // The id is a string_view into request.target, not a copy. It is cut from just after
    // /sessions/ for the length of session_id, so request must outlive the handler call.
    const std::string_view id =
        std::string_view(request.target)
            .substr(std::string_view("/sessions/").size(), session_id.size());
    // nullptr turns callbacks off, and the handlers then post nothing, as the join-leave loop test
    // checks.
    const CallbackConfig* callbacks = callbacks_on ? &callbacks_ : nullptr;
    if (route == JoinOrLeave::kJoin) {
      handle_join(request, store_, callbacks, id);
    } else {
      handle_leave(request, store_, callbacks, id);
    }
    // Every handler path must write exactly one reply. If none was written, a zero-status
    // placeholder is returned so the test fails on status instead of calling last on an empty
    // capture.
    EXPECT_EQ(capture.count(), 1u);
    return capture.count() == 0 ? HttpReply{0, "", nullptr} : capture.last();
  }

  // The route with a valid grant for kSession, the participant and the role.
  HttpReply granted(JoinOrLeave route, std::string_view participant_id, std::string_view role,
                    bool callbacks_on = true) {
    // Signed with kSecret, the secret set through environment_, for the same session, participant
    // and role as the body, so the grant passes every check.
    return call(route, kSession,
                join_body(participant_id, role, grant_for(kSecret, kSession, participant_id, role)),
                callbacks_on);
  }

  // The urls of the callbacks posted from index `from` on, less the session's prefix.
  std::vector<std::string> callback_routes(std::size_t from = 0) const {
    // Posts whose url lacks the prefix are kept whole, so a wrong base or session shows up in the
    // failure output.
    const std::string prefix =
        std::string(kApiBase) + "/remote/sessions/" + std::string(kSession) + "/";
    std::vector<std::string> routes;
    for (std::size_t i = from; i < sender_->posts.size(); ++i) {
      const std::string& url = sender_->posts[i].url;
      routes.push_back(url.starts_with(prefix) ? url.substr(prefix.size()) : url);
    }
    return routes;
  }

  // Declared first, so the grant secret is set before the other members are built and removed
  // after they are destroyed.
  const test_support::ScopedEnvironment environment_{
      grant_secret_environment(std::string(kSecret))};
  SessionStore store_;
  // Shared with callbacks_, which is declared after it so the pointer already exists when
  // callbacks_ is built.
  std::shared_ptr<RecordingCallbackSender> sender_ = std::make_shared<RecordingCallbackSender>();
  CallbackConfig callbacks_{std::string(kApiBase), std::string(kCallbackSecret), sender_};
};

// Only the exact lower-case string connected counts, and both functions must agree on every list.
TEST(AnyParticipantConnected, CountsOnlyTheExactStatusConnected) {
  auto entry = [](std::string status) { return RelayParticipant{"p", "r", "1", status}; };
  struct Case {
    std::string name;
    std::vector<RelayParticipant> participants;
    bool any;
    std::size_t count;
  };
  const Case cases[] = {
      {"empty list", {}, false, 0},
      {"one disconnected", {entry("disconnected")}, false, 0},
      {"other letter case", {entry("Connected"), entry("CONNECTED")}, false, 0},
      {"trailing blank", {entry("connected ")}, false, 0},
      {"connected after a disconnected one", {entry("disconnected"), entry("connected")}, true, 1},
      {"two connected", {entry("connected"), entry("connected")}, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(any_participant_connected(c.participants), c.any);
    EXPECT_EQ(count_connected(c.participants), c.count);
  }
}

TEST_F(JoinLeaveRoutesTest, ChecksBodyThenGrantThenSessionThenParticipant) {
  // Replaces the seeded session with one connected participant so the final checks can show that
  // no failing case changed it.
  put_session(store_, kSession, {{"tech-1", "technician", "1700000001", "connected"}});
  // Correctly signed but for session nowhere. It is a mismatch against kSession, yet it passes the
  // grant checks in the unknown-session cases.
  const std::string valid_for_nowhere = grant_for(kSecret, "nowhere", "tech-1", "technician");
  struct Case {
    std::string name;
    JoinOrLeave route;
    std::string session_id;
    std::string body;
    std::uint16_t status;
    std::string message;
  };
  // Each case makes two checks fail at once, and the expected message shows which check runs
  // first. Body decoding and JSON shape come before the grant, the grant before the session
  // lookup, and the session before the participant. The participant match is exact in letter case.
  const Case cases[] = {
      {"non-UTF-8 body before a bad grant and an unknown session", JoinOrLeave::kJoin, "nowhere",
       "{\"participant_id\":\"p\xFF\",\"role\":\"r\",\"token\":\"no-dot\"}", kStatusBadRequest,
       "unable to read request body: stream did not contain valid UTF-8"},
      {"non-UTF-8 body on leave", JoinOrLeave::kLeave, std::string(kSession),
       "{\"participant_id\":\"tech-1\",\"role\":\"r\xC3\",\"token\":\"\"}", kStatusBadRequest,
       "unable to read request body: stream did not contain valid UTF-8"},
      {"body without token", JoinOrLeave::kJoin, "nowhere", R"({"participant_id":"p","role":"r"})",
       kStatusBadRequest, "invalid json body: missing field `token` at line 1 column 33"},
      {"body null on leave", JoinOrLeave::kLeave, std::string(kSession), "null", kStatusBadRequest,
       "invalid json body: invalid type: null, expected struct JoinSessionRequest at line 1 "
       "column 4"},
      {"grant under another secret before an unknown session", JoinOrLeave::kJoin, "nowhere",
       join_body("tech-1", "technician", grant_for("other", "nowhere", "tech-1", "technician")),
       kStatusUnauthorized, "invalid grant signature"},
      {"token without a dot on leave", JoinOrLeave::kLeave, "nowhere",
       join_body("tech-1", "technician", "no-dot"), kStatusUnauthorized,
       "invalid grant token format"},
      {"grant for another session", JoinOrLeave::kJoin, std::string(kSession),
       join_body("tech-1", "technician", valid_for_nowhere), kStatusUnauthorized,
       "grant session mismatch"},
      {"grant for another participant", JoinOrLeave::kLeave, std::string(kSession),
       join_body("tech-1", "technician", grant_for(kSecret, kSession, "tech-2", "technician")),
       kStatusUnauthorized, "grant participant mismatch"},
      {"grant for another role", JoinOrLeave::kJoin, std::string(kSession),
       join_body("tech-1", "technician", grant_for(kSecret, kSession, "tech-1", "operator")),
       kStatusUnauthorized, "grant role mismatch"},
      {"expired grant", JoinOrLeave::kLeave, std::string(kSession),
       join_body("tech-1", "technician",
                 grant_for(kSecret, kSession, "tech-1", "technician", {}, kLongAgo)),
       kStatusUnauthorized, "grant expired"},
      {"valid grant, unknown session, join", JoinOrLeave::kJoin, "nowhere",
       join_body("tech-1", "technician", valid_for_nowhere), kStatusNotFound, "session not found"},
      {"valid grant, unknown session, leave", JoinOrLeave::kLeave, "nowhere",
       join_body("tech-1", "technician", valid_for_nowhere), kStatusNotFound, "session not found"},
      {"leave of a participant that never joined", JoinOrLeave::kLeave, std::string(kSession),
       join_body("dev-9", "device", grant_for(kSecret, kSession, "dev-9", "device")),
       kStatusNotFound, "participant not found"},
      {"leave of an id differing only in letter case", JoinOrLeave::kLeave, std::string(kSession),
       join_body("TECH-1", "technician", grant_for(kSecret, kSession, "TECH-1", "technician")),
       kStatusNotFound, "participant not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error body carries the handler's timestamp, so the seconds read before and after the
    // call bound it.
    const std::uint64_t before = unix_seconds_now();
    const HttpReply reply = call(c.route, c.session_id, c.body);
    const std::uint64_t after = unix_seconds_now();
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(is_error_reply(reply, c.message, before, after)) << reply.body;
  }
  // After every failure, the stored participant is unchanged, no session exists for nowhere, and
  // no callback was posted.
  const RelaySession session = stored_session(store_, kSession);
  EXPECT_EQ(participant_states(session), std::vector<std::string>{"tech-1/technician/connected"});
  EXPECT_EQ(session.participants.at(0).joined_at, "1700000001");
  EXPECT_EQ(stored_session_count(), 1u);
  EXPECT_TRUE(sender_->posts.empty());
}

TEST_F(JoinLeaveRoutesTest, FirstJoinAppendsAConnectedEntryThenConnectsAndStartsARecording) {
  const std::uint64_t before = unix_seconds_now();
  const HttpReply reply = granted(JoinOrLeave::kJoin, "tech-1", "technician");
  const std::uint64_t after = unix_seconds_now();
  ASSERT_EQ(reply.status, kStatusOk) << reply.body;
  const auto replied = jsonrec::read_json<RelaySession>(reply.body);
  ASSERT_TRUE(replied) << replied.error().display();
  ASSERT_EQ(replied->participants.size(), 1u);
  const RelayParticipant& entry = replied->participants[0];
  EXPECT_EQ(entry.participant_id, "tech-1");
  EXPECT_EQ(entry.role, "technician");
  EXPECT_EQ(entry.status, "connected");
  // joined_at is decimal seconds text and must fall within the window measured around the call.
  const std::uint64_t joined_at = std::stoull(entry.joined_at);
  EXPECT_TRUE(before <= joined_at && joined_at <= after) << entry.joined_at;
  // The reply's participant states must equal the stored session's states after the join.
  EXPECT_EQ(participant_states(stored_session(store_, kSession)), participant_states(*replied));

  EXPECT_EQ(callback_routes(),
            (std::vector<std::string>{"participants/connect", "recordings/start"}));
  const auto& posts = sender_->posts;
  ASSERT_EQ(posts.size(), 2u);
  // Only the connect body is checked exactly. Every post must carry the callback secret and the
  // base.
  EXPECT_EQ(posts[0].json_body, R"({"participantId":"tech-1","role":"technician"})");
  for (const RecordedPost& post : posts) {
    EXPECT_EQ(post.secret, kCallbackSecret);
    EXPECT_EQ(post.secret_base_url, kApiBase);
  }
}

// The steps run in order on one session, and each depends on the state left by the steps before
// it.
TEST_F(JoinLeaveRoutesTest, ConnectedCountDecidesTheRecordingCallbacks) {
  struct Step {
    std::string name;
    JoinOrLeave route;
    std::string participant_id;
    std::string role;
    std::vector<std::string> states;     // the reply's participants after the step
    std::vector<std::string> callbacks;  // the callbacks the step makes, in order
  };
  const std::string a_on = "tech-1/technician/connected", a_off = "tech-1/technician/disconnected";
  const std::string b_on = "dev-1/device/connected", b_off = "dev-1/device/disconnected";
  const std::string connect = "participants/connect", disconnect = "participants/disconnect";
  const std::string start = "recordings/start", complete = "recordings/complete-active";
  // Recording start follows a join that leaves exactly one participant connected, even when that
  // participant was already connected. Completion follows any leave that leaves none connected,
  // even a repeated leave.
  const Step steps[] = {
      {"first join", JoinOrLeave::kJoin, "tech-1", "technician", {a_on}, {connect, start}},
      {"second participant joins", JoinOrLeave::kJoin, "dev-1", "device", {a_on, b_on}, {connect}},
      {"first leaves, second stays",
       JoinOrLeave::kLeave,
       "tech-1",
       "technician",
       {a_off, b_on},
       {disconnect}},
      {"second leaves, nobody left",
       JoinOrLeave::kLeave,
       "dev-1",
       "device",
       {a_off, b_off},
       {disconnect, complete}},
      {"second leaves again",
       JoinOrLeave::kLeave,
       "dev-1",
       "device",
       {a_off, b_off},
       {disconnect, complete}},
      {"second re-joins alone",
       JoinOrLeave::kJoin,
       "dev-1",
       "device",
       {a_off, b_on},
       {connect, start}},
      {"second joins again while alone",
       JoinOrLeave::kJoin,
       "dev-1",
       "device",
       {a_off, b_on},
       {connect, start}},
      {"first re-joins beside the second",
       JoinOrLeave::kJoin,
       "tech-1",
       "technician",
       {a_on, b_on},
       {connect}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Posts made before this step are skipped, so each step is checked only for its own callbacks.
    const std::size_t seen = sender_->posts.size();
    const HttpReply reply = granted(step.route, step.participant_id, step.role);
    EXPECT_EQ(reply.status, kStatusOk) << reply.body;
    EXPECT_EQ(replied_participant_states(reply.body), step.states);
    EXPECT_EQ(callback_routes(seen), step.callbacks);
  }
}

// A rejoin sets the stored entry back to connected but keeps its role and joined_at, while the
// connect callback carries the role from the request.
TEST_F(JoinLeaveRoutesTest, RejoinWithAnotherRoleKeepsTheStoredEntryAndRepliesPrettyJson) {
  put_session(store_, kSession, {{"tech-1", "technician", "1700000001", "disconnected"}});
  const HttpReply reply = granted(JoinOrLeave::kJoin, "tech-1", "operator");
  EXPECT_EQ(reply.status, kStatusOk);
  // The exact pretty body also fixes the field order and the session fields stored by put_session.
  EXPECT_EQ(reply.body,
            "{\n"
            "  \"session_id\": \"s-1\",\n"
            "  \"technician_id\": \"tech-1\",\n"
            "  \"device_id\": \"dev-1\",\n"
            "  \"customer_id\": null,\n"
            "  \"created_at\": \"1700000000\",\n"
            "  \"participants\": [\n"
            "    {\n"
            "      \"participant_id\": \"tech-1\",\n"
            "      \"role\": \"technician\",\n"
            "      \"joined_at\": \"1700000001\",\n"
            "      \"status\": \"connected\"\n"
            "    }\n"
            "  ],\n"
            "  \"transfers\": [],\n"
            "  \"signals\": []\n"
            "}");
  const auto& posts = sender_->posts;
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].json_body, R"({"participantId":"tech-1","role":"operator"})");
}

// Five join-leave rounds must keep a single tech-1 entry after dev-1 and change only its status.
// The first join appends the entry and later joins update it.
TEST_F(JoinLeaveRoutesTest, JoinLeaveLoopKeepsOneEntryAndWithCallbacksOffSendsNothing) {
  put_session(store_, kSession, {{"dev-1", "device", "1700000001", "disconnected"}});
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(
        replied_participant_states(
            granted(JoinOrLeave::kJoin, "tech-1", "technician", /*callbacks_on=*/false).body),
        (std::vector<std::string>{"dev-1/device/disconnected", "tech-1/technician/connected"}));
    EXPECT_EQ(
        replied_participant_states(
            granted(JoinOrLeave::kLeave, "tech-1", "technician", /*callbacks_on=*/false).body),
        (std::vector<std::string>{"dev-1/device/disconnected", "tech-1/technician/disconnected"}));
  }
  // Two entries after ten calls, and nothing posted, because every call ran with callbacks off.
  EXPECT_EQ(stored_session(store_, kSession).participants.size(), 2u);
  EXPECT_TRUE(sender_->posts.empty());
}

}  // namespace
}  // namespace relay
