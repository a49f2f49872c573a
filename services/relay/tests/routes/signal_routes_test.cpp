// Handler-level tests of posting and polling signals.
#include "routes/signal_routes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/record.hpp>
#include <json_records/value.hpp>
#include <test_support/scoped_environment.hpp>

#include "process/timestamp.hpp"
#include "sessions/api_records.hpp"
#include "sessions/signal_stream.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/request_capture.hpp"
#include "support/session_store_setup.hpp"

namespace relay {
namespace {

// Signing secret of every grant built here. The fixture installs it through
// grant_secret_environment, so a grant signed with any other text fails with "invalid grant
// signature".
constexpr std::string_view kSignalRouteSecret = "route-test-secret";

// Escapes nothing: the texts used here hold no character that needs it.
std::string quoted_or_null(const std::optional<std::string>& text) {
  // A present text becomes a JSON string and an absent one becomes the literal null, so
  // std::nullopt sends a broadcast with "to_participant_id":null.
  return text ? "\"" + *text + "\"" : "null";
}

// A CreateSignalRequest body with `payload_json` inserted as it is written.
std::string signal_body(std::string_view from, std::optional<std::string> to, std::string_view kind,
                        std::string_view token, std::string_view payload_json = R"({"x":1})") {
  // Built by hand rather than by a record writer, so the payload can be malformed, duplicate-keyed
  // or deeply nested text. The fields go out in the order from, to, kind, payload, token.
  return R"({"from_participant_id":")" + std::string(from) + R"(","to_participant_id":)" +
         quoted_or_null(to) + R"(,"kind":")" + std::string(kind) + R"(","payload":)" +
         std::string(payload_json) + R"(,"token":")" + std::string(token) + "\"}";
}

std::vector<std::uint64_t> sequences_of(const std::vector<RelaySignal>& signals) {
  std::vector<std::uint64_t> sequences;
  for (const RelaySignal& signal : signals) sequences.push_back(signal.sequence);
  return sequences;
}

// CreateSignalRequest with its payload read into a tree: the reading the route's compact
// payload must match, text for text and error for error.
struct TreeSignalRequest {
  std::string from_participant_id;
  std::optional<std::string> to_participant_id;
  std::string kind;
  // A generic tree, so reading a body into this record fails exactly where the tree reader fails.
  // The payload test holds the route to that same reading.
  jsonrec::Value payload;
  std::string token;
};

// Field list jsonrec uses to read TreeSignalRequest. The record name and field names repeat
// CreateSignalRequest's, so one body reads into both. The static spec is built once, on first use,
// and the pointer parameter serves only as a type tag.
const jsonrec::RecordSpec<TreeSignalRequest>& record_spec(const TreeSignalRequest*) {
  using R = TreeSignalRequest;
  static const auto spec = jsonrec::make_record<R>(
      "CreateSignalRequest", jsonrec::field("from_participant_id", &R::from_participant_id),
      jsonrec::field("to_participant_id", &R::to_participant_id), jsonrec::field("kind", &R::kind),
      jsonrec::field("payload", &R::payload), jsonrec::field("token", &R::token));
  return spec;
}

// Every test gets its own store holding only session s1, a scoped grant secret, and a capture that
// hands back the reply each handler wrote.
class SignalRoutesTest : public ::testing::Test {
 protected:
  // s1 starts with no signals and next_sequence 1, which is the state expect_nothing_stored checks
  // for.
  SignalRoutesTest() { put_session(store, "s1"); }

  // Calls the handler directly, with no server, and returns the reply it wrote into the capture.
  // The session id goes both into the target and into its own argument.
  HttpReply post(std::string_view session_id, const std::string& body) {
    const std::string target = "/sessions/" + std::string(session_id) + "/signals";
    HttpRequest request = capture.request("POST", target, body);
    handle_post_signal(request, store, session_id);
    return capture.last();
  }

  // `query` is what follows the '?', or nothing for a target without one.
  HttpReply poll(std::string_view session_id, std::optional<std::string_view> query) {
    std::string target = "/sessions/" + std::string(session_id) + "/signals";
    if (query) target += "?" + std::string(*query);
    HttpRequest request = capture.request("GET", target);
    // The handler receives the query as its own argument, apart from the target text.
    handle_poll_signals(request, store, session_id, query);
    return capture.last();
  }

  // A valid technician grant of p1 in s1 with both signal capabilities.
  static std::string p1_token() {
    return grant_for(kSignalRouteSecret, "s1", "p1", "technician", {"signal", "control"});
  }

  // Stores signals straight into s1, without the route.
  void store_signals(const std::vector<std::pair<std::string, std::optional<std::string>>>& pairs) {
    // The lock is held across the whole loop, and append_signal numbers the signals. So n stored
    // signals get sequences 1 to n and next_sequence n + 1, as the poll tests expect.
    auto lock = lock_session_store(store);
    for (const auto& [from, to] : pairs) {
      RelaySignal signal;
      signal.from_participant_id = from;
      signal.to_participant_id = to;
      signal.kind = "capture.request";
      append_signal(*lock.find("s1"), signal);
    }
  }

  // A refused request must store nothing and must also consume no sequence number, so
  // next_sequence stays at its starting 1.
  void expect_nothing_stored() {
    const RelaySession session = stored_session(store, "s1");
    EXPECT_TRUE(session.signals.empty());
    EXPECT_EQ(session.next_sequence, 1u);
  }

  // Declared first, so the secret is set before the other members are built and is restored only
  // after they are destroyed.
  const test_support::ScopedEnvironment secret{
      grant_secret_environment(std::string(kSignalRouteSecret))};
  SessionStore store;
  const ReplyCapture capture;
};

TEST_F(SignalRoutesTest, PostStoresTheSignalAndAnswersTheWholeListOldestFirst) {
  // before and after bracket both posts in whole seconds. created_at, which is decimal Unix
  // seconds, must fall between them even if the clock ticks during the test.
  const std::uint64_t before = unix_seconds_now();
  ASSERT_EQ(post("s1", signal_body("p1", std::nullopt, "capture.request", p1_token())).status, 200);
  const HttpReply reply =
      post("s1", signal_body("p1", "p2", "control.mouse_move", p1_token(), R"({"x":3,"y":4})"));
  const std::uint64_t after = unix_seconds_now();

  ASSERT_EQ(reply.status, 200) << reply.body;
  // The post answers every stored signal, not only the new one, oldest first.
  const auto listed = jsonrec::read_json<std::vector<RelaySignal>>(reply.body);
  ASSERT_TRUE(listed.has_value()) << listed.error().display();
  ASSERT_EQ(listed->size(), 2u);
  const RelaySignal& first = (*listed)[0];
  const RelaySignal& second = (*listed)[1];
  EXPECT_EQ(first.signal_id, "signal-1");
  EXPECT_EQ(first.to_participant_id, std::nullopt);
  EXPECT_EQ(second.signal_id, "signal-2");
  EXPECT_EQ(second.sequence, 2u);
  EXPECT_EQ(second.from_participant_id, "p1");
  EXPECT_EQ(second.to_participant_id, "p2");
  EXPECT_EQ(second.kind, "control.mouse_move");
  ASSERT_TRUE(second.payload);
  EXPECT_EQ(
      *second.payload,
      jsonrec::Value(jsonrec::make_object({{"x", std::uint64_t{3}}, {"y", std::uint64_t{4}}})));
  const std::uint64_t created_at = std::stoull(second.created_at);
  EXPECT_GE(created_at, before);
  EXPECT_LE(created_at, after);
  // next_sequence points one past the last number given out: two signals, so 3.
  EXPECT_EQ(stored_session(store, "s1").next_sequence, 3u);
}

TEST_F(SignalRoutesTest, The501stSignalAnswersTheNewest500) {
  // 500 accepted posts get sequences 1 to 500. The 501st pushes the oldest out of the answer,
  // leaving 2 to 501.
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(post("s1", signal_body("p1", std::nullopt, "capture.request", p1_token())).status,
              200);
  }
  const HttpReply reply =
      post("s1", signal_body("p1", std::nullopt, "capture.request", p1_token()));
  const auto listed = jsonrec::read_json<std::vector<RelaySignal>>(reply.body);
  ASSERT_TRUE(listed.has_value()) << listed.error().display();
  ASSERT_EQ(listed->size(), 500u);
  EXPECT_EQ(listed->front().sequence, 2u);
  EXPECT_EQ(listed->back().sequence, 501u);

  // An unfiltered poll is held to the same 500 newest, while next_sequence still counts on to 502.
  const auto polled = jsonrec::read_json<SignalPollResponse>(poll("s1", std::nullopt).body);
  ASSERT_TRUE(polled.has_value()) << polled.error().display();
  EXPECT_EQ(polled->signals.size(), 500u);
  EXPECT_EQ(polled->next_sequence, 502u);
}

TEST_F(SignalRoutesTest, BlankKindsAreRefusedBeforeTheGrantIsLookedAt) {
  // Every kind is empty or whitespace only, and the last is written with JSON escapes, so the
  // blank check sees the decoded text. The token is no grant at all, so a 400 shows that the kind
  // is checked first.
  for (const std::string_view kind : {"", "   ", "\xE3\x80\x80", "\\t\\u00a0 "}) {
    SCOPED_TRACE(std::string(kind));
    const HttpReply reply = post("s1", signal_body("p1", std::nullopt, kind, "not-a-grant"));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(error_message(reply.body), "signal kind is required");
  }
  expect_nothing_stored();
}

TEST_F(SignalRoutesTest, TheCapabilityFollowsTheUntrimmedKind) {
  // The capability needed follows the kind as sent, with case and leading space included. "
  // control.x" does not begin with "control", so it needs signal. "controlx" does begin with it,
  // so it needs control. "Control.mouse_move" needs signal. Capability names also match
  // case-sensitively, so "Signal" grants nothing.
  const struct {
    std::string_view kind;
    std::vector<std::string> capabilities;
    int status;
    std::string_view message;
  } cases[] = {
      {" control.x", {"signal"}, 200, ""},
      {" control.x", {"control"}, 401, "grant missing signal capability"},
      {"controlx", {"control"}, 200, ""},
      {"controlx", {"signal"}, 401, "grant missing control capability"},
      {"Control.mouse_move", {"signal"}, 200, ""},
      {"Control.mouse_move", {"control"}, 401, "grant missing signal capability"},
      {"control.key_text", {}, 401, "grant missing control capability"},
      {"capture.frame", {"Signal"}, 401, "grant missing signal capability"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " -> " + std::string(c.message));
    // Counted afresh for each case, since accepted kinds pile up in s1 across the loop.
    const std::size_t stored_before = stored_session(store, "s1").signals.size();
    // A device grant passes the role check for signals, so only the capability decides the outcome
    // here.
    const std::string token = grant_for(kSignalRouteSecret, "s1", "p1", "device", c.capabilities);
    const HttpReply reply = post("s1", signal_body("p1", std::nullopt, c.kind, token));
    ASSERT_EQ(reply.status, c.status) << reply.body;
    const RelaySession session = stored_session(store, "s1");
    if (c.status == 200) {
      ASSERT_EQ(session.signals.size(), stored_before + 1);
      // The stored kind keeps the leading space of " control.x".
      EXPECT_EQ(session.signals.back().texts().kind, c.kind);
    } else {
      EXPECT_EQ(error_message(reply.body), c.message);
      EXPECT_EQ(session.signals.size(), stored_before);
    }
  }
}

TEST_F(SignalRoutesTest, TheGrantIsTriedForEachRoleAndTheOperatorTrysMessageAnswers) {
  // The route tries the roles in turn, with customer third, and when none passes it answers the
  // operator try's message. So an expired technician or customer grant gets "grant role mismatch",
  // an expired operator grant gets "grant expired", and an admin grant fails on role.
  const struct {
    const char* why;
    std::string token;
    std::string_view message;  // empty: accepted
  } cases[] = {
      {"technician", grant_for(kSignalRouteSecret, "s1", "p1", "technician", {"signal"}), ""},
      {"device", grant_for(kSignalRouteSecret, "s1", "p1", "device", {"signal"}), ""},
      {"customer passes on the third try",
       grant_for(kSignalRouteSecret, "s1", "p1", "customer", {"signal"}), ""},
      {"operator", grant_for(kSignalRouteSecret, "s1", "p1", "operator", {"signal"}), ""},
      {"role outside the four", grant_for(kSignalRouteSecret, "s1", "p1", "admin", {"signal"}),
       "grant role mismatch"},
      {"expired technician",
       grant_for(kSignalRouteSecret, "s1", "p1", "technician", {"signal"}, kLongAgo),
       "grant role mismatch"},
      {"expired customer",
       grant_for(kSignalRouteSecret, "s1", "p1", "customer", {"signal"}, kLongAgo),
       "grant role mismatch"},
      {"expired operator",
       grant_for(kSignalRouteSecret, "s1", "p1", "operator", {"signal"}, kLongAgo),
       "grant expired"},
      {"other sender", grant_for(kSignalRouteSecret, "s1", "p2", "technician", {"signal"}),
       "grant participant mismatch"},
      {"other session", grant_for(kSignalRouteSecret, "s2", "p1", "technician", {"signal"}),
       "grant session mismatch"},
      {"no dot", "garbage", "invalid grant token format"},
      {"other secret", grant_for("other", "s1", "p1", "technician", {"signal"}),
       "invalid grant signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const HttpReply reply = post("s1", signal_body("p1", std::nullopt, "capture.request", c.token));
    if (c.message.empty()) {
      EXPECT_EQ(reply.status, 200) << reply.body;
    } else {
      EXPECT_EQ(reply.status, 401);
      EXPECT_EQ(error_message(reply.body), c.message);
    }
  }
  // Only the four accepted roles stored signals, as sequences 1 to 4, so next_sequence is 5.
  EXPECT_EQ(stored_session(store, "s1").next_sequence, 5u);
}

TEST_F(SignalRoutesTest, AnUnknownSessionAnswers401ForABadGrantAnd404ForAGoodOne) {
  // p1_token is a valid grant for s1, so against s9 the grant fails on its session before a
  // missing session could answer 404.
  const HttpReply bad = post("s9", signal_body("p1", std::nullopt, "capture.request", p1_token()));
  EXPECT_EQ(bad.status, 401);
  EXPECT_EQ(error_message(bad.body), "grant session mismatch");

  // A grant that does name s9 gets past the grant check and only then meets the missing session.
  const std::string good = grant_for(kSignalRouteSecret, "s9", "p1", "customer", {"signal"});
  const HttpReply missing = post("s9", signal_body("p1", std::nullopt, "capture.request", good));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(error_message(missing.body), "session not found");
}

TEST_F(SignalRoutesTest, UnreadableBodiesAnswer400BeforeAnythingElse) {
  const struct {
    const char* why;
    std::string body;
    std::string_view message;
  } cases[] = {
      {"not UTF-8", "{\"kind\":\"\xFF\"}",
       "unable to read request body: stream did not contain valid UTF-8"},
      {"no payload", R"({"from_participant_id":"p1","kind":"capture.request","token":"t"})",
       "invalid json body: missing field `payload` at line 1 column "},
      {"not JSON", "signal", "invalid json body: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each body goes to unknown s9 with no usable grant, yet each answers 400, so the body is read
    // before the grant or the session is looked at. Messages match by prefix because parse errors
    // end with a position.
    const HttpReply reply = post("s9", c.body);
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(error_message(reply.body).starts_with(c.message)) << error_message(reply.body);
  }
}

TEST_F(SignalRoutesTest, ANullPayloadIsStoredAndAnsweredAsNull) {
  const HttpReply reply =
      post("s1", signal_body("p1", std::nullopt, "capture.request", p1_token(), "null"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The reply uses the readable layout, with a space after each colon, and writes both absent
  // values as null.
  EXPECT_NE(reply.body.find("\"to_participant_id\": null"), std::string::npos) << reply.body;
  EXPECT_NE(reply.body.find("\"payload\": null"), std::string::npos) << reply.body;
  const RelaySession session = stored_session(store, "s1");
  ASSERT_EQ(session.signals.size(), 1u);
  // A null payload is kept as the text null, not as a missing payload.
  EXPECT_EQ(session.signals[0].texts().payload_json, "null");
}

TEST_F(SignalRoutesTest, PayloadKeysAreAnsweredInSortedOrder) {
  const HttpReply reply = post("s1", signal_body("p1", std::nullopt, "capture.frame", p1_token(),
                                                 R"({"fileName":"f","b":1,"a":1.50})"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  const std::size_t a = reply.body.find("\"a\": 1.5,");
  const std::size_t b = reply.body.find("\"b\": 1,");
  const std::size_t file_name = reply.body.find("\"fileName\": \"f\"");
  ASSERT_NE(a, std::string::npos) << reply.body;
  ASSERT_NE(b, std::string::npos) << reply.body;
  ASSERT_NE(file_name, std::string::npos) << reply.body;
  EXPECT_LT(a, b);
  EXPECT_LT(b, file_name);
}

TEST_F(SignalRoutesTest, PollSelectsSignalsAboveTheAfterValue) {
  // Nine broadcasts from p1, with sequences 1 to 9.
  store_signals(std::vector<std::pair<std::string, std::optional<std::string>>>(9, {"p1", {}}));
  const std::vector<std::uint64_t> all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // after is read as an unsigned number, and a leading plus or leading zeros are allowed: "+5"
  // keeps 6 to 9 and "007" keeps 8 and 9. A negative, non-numeric, empty or out-of-range value
  // such as 2^64 counts as no after at all. 2^64 − 1 excludes everything.
  const struct {
    std::optional<std::string_view> query;
    std::vector<std::uint64_t> sequences;
  } cases[] = {
      {std::nullopt, all},
      {"after=+5", {6, 7, 8, 9}},
      {"after=007", {8, 9}},
      {"after=-1", all},
      {"after=abc", all},
      {"after=", all},
      {"after=18446744073709551616", all},
      {"after=18446744073709551615", {}},
      {"after=9", {}},
      {"after=8", {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query ? std::string(*c.query) : "no query");
    const HttpReply reply = poll("s1", c.query);
    ASSERT_EQ(reply.status, 200);
    const auto polled = jsonrec::read_json<SignalPollResponse>(reply.body);
    ASSERT_TRUE(polled.has_value()) << polled.error().display();
    EXPECT_EQ(sequences_of(polled->signals), c.sequences);
    // Every poll answers next_sequence 10, one past the last stored, whatever it selects.
    EXPECT_EQ(polled->next_sequence, 10u);
  }
}

TEST_F(SignalRoutesTest, PollShowsAParticipantOnlyBroadcastsAndItsOwnSignals) {
  // The empty id counts as a real id here, not as an absent one.
  store_signals({{"p2", std::nullopt},  // 1 broadcast
                 {"p2", "p1"},          // 2 to p1
                 {"p1", "p3"},          // 3 from p1
                 {"p2", "p3"},          // 4 between others
                 {"", "p2"},            // 5 from the empty id
                 {"p3", ""}});          // 6 to the empty id
  // A participant sees broadcasts, signals sent to it and signals sent from it. Ids match
  // case-sensitively, so P1 sees only the broadcast. An empty value selects the empty id's signals
  // 5 and 6 plus the broadcast. participant_id without '=' applies no filter.
  const struct {
    std::optional<std::string_view> query;
    std::vector<std::uint64_t> sequences;
  } cases[] = {
      {"participant_id=p1", {1, 2, 3}}, {"participant_id=p1&after=1", {2, 3}},
      {"participant_id=P1", {1}},       {"participant_id=", {1, 5, 6}},
      {"after=0", {1, 2, 3, 4, 5, 6}},  {"participant_id", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(*c.query));
    const auto polled = jsonrec::read_json<SignalPollResponse>(poll("s1", c.query).body);
    ASSERT_TRUE(polled.has_value()) << polled.error().display();
    EXPECT_EQ(sequences_of(polled->signals), c.sequences);
  }
}

TEST_F(SignalRoutesTest, PollingChangesNothingAndRepeatsItsAnswer) {
  store_signals({{"p1", std::nullopt}, {"p2", "p1"}});
  // Two identical polls must answer identical text, and polling stores nothing and moves no
  // sequence.
  const HttpReply first = poll("s1", "participant_id=p1&after=0");
  const HttpReply second = poll("s1", "participant_id=p1&after=0");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body, second.body);
  EXPECT_TRUE(first.body.starts_with("{\n  \"signals\": [\n")) << first.body;
  EXPECT_TRUE(first.body.ends_with("  ],\n  \"next_sequence\": 3\n}")) << first.body;
  const RelaySession session = stored_session(store, "s1");
  EXPECT_EQ(session.signals.size(), 2u);
  EXPECT_EQ(session.next_sequence, 3u);
}

TEST_F(SignalRoutesTest, PollOfAnUnknownSessionAnswers404) {
  const HttpReply reply = poll("s9", "participant_id=p1");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(error_message(reply.body), "session not found");
}

TEST_F(SignalRoutesTest, PayloadsAreStoredAsTheTreeWriterWritesThemAndFailAsTheTreeReaderFails) {
  // Two nesting depths one apart. Whichever the tree reader accepts, the route must accept and
  // store as the same text. Whichever it refuses, the route must refuse with the same message.
  const std::string deep = std::string(126, '[') + std::string(126, ']');
  const std::string too_deep = std::string(127, '[') + std::string(127, ']');
  // Each payload is tried both ways, and accepted or refused is whatever the tree reader decides.
  // They cover duplicate keys, escapes, numbers at and beyond 64-bit range, cut-off text and
  // leading zeros.
  const std::string payloads[] = {
      R"({"b":1,"a":[1e3,-0,1.50],"a":{"d":"\u00e9\/","c":null},"\u0061":true})",
      R"([ "\ud83d\ude00\u001F\"", 18446744073709551616, -9223372036854775808, 1e-400 ])",
      R"({"z":{"y":{"b":0,"a":0,"b":1}},"":[{},[]]})",
      deep,
      too_deep,
      R"({"a":1,"a":})",
      "[1,2",
      R"("\ud800")",
      "tru",
      "01",
      "1e400",
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload);
    const std::string body = signal_body("p1", std::nullopt, "k", p1_token(), payload);
    // The whole body is read into the tree first, and its success or error is the outcome expected
    // of the post.
    const auto tree = jsonrec::read_json<TreeSignalRequest>(body);
    const HttpReply reply = post("s1", body);
    if (!tree) {
      EXPECT_EQ(reply.status, 400);
      // The same prefix the route puts before every parse error, followed by the tree reader's
      // exact text.
      EXPECT_EQ(error_message(reply.body), "invalid json body: " + tree.error().display());
      continue;
    }
    ASSERT_EQ(reply.status, 200) << reply.body;
    const RelaySession session = stored_session(store, "s1");
    // signals.back() belongs to this iteration, since each accepted payload appends one. Its
    // stored text must equal the tree written in compact layout.
    EXPECT_EQ(session.signals.back().texts().payload_json,
              jsonrec::to_json(tree->payload, jsonrec::Layout::compact));
  }
}

}  // namespace
}  // namespace relay
