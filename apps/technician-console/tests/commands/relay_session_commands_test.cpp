/*
 * Tests for the relay session subcommands: listing sessions, and joining or leaving one. Each
 * command first runs on a client that gives a scripted reply and records requests, then runs on
 * the real curl client against a fake relay on 127.0.0.1. The tests check the URL built from the
 * relay base with its trailing slashes dropped, the JSON body sent, and the lines printed. Each
 * error is expected to give the step's own message with the client's reason as the cause beneath
 * it, and to print nothing.
 */
#include "commands/relay_session_commands.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "error_report.hpp"
#include "http/curl_http_client.hpp"
#include "support/command_run.hpp"
#include "support/fake_http_server.hpp"
#include "support/recording_http_client.hpp"
#include "util/os_error.hpp"

namespace console {
namespace {

using namespace console_test;

// Builds one participant object with a fixed role and join time. The id and status are spliced in
// without escaping, so callers pass only text that needs no JSON escaping.
std::string participant_json(const std::string& id, const std::string& status) {
  return R"({"participant_id":")" + id +
         R"(","role":"technician","joined_at":"1700000000",)"
         R"("status":")" +
         status + R"("})";
}

// Builds session s1 around the given participant and transfer list contents, which are spliced in
// raw; the empty default gives `[]`. customer_id is null and the signals list is empty.
std::string session_json(const std::string& participants, const std::string& transfers = "") {
  return R"({"session_id":"s1","technician_id":"tech-9","device_id":"dev-3",)"
         R"("customer_id":null,"created_at":"1700000000","participants":[)" +
         participants + R"(],"transfers":[)" + transfers + R"(],"signals":[]})";
}

// A reply that a relay without sessions gives.
const char kEmptyList[] = R"({"sessions":[]})";

TEST(SessionsCommand, GetsTheSessionsRouteBelowTheTrimmedRelayBase) {
  struct Case {
    const char* relay;
    const char* url;
  };
  // Only trailing slashes are trimmed; "///" goes entirely, while the inner "//" of the third case
  // stays. "/" trims to nothing, so the URL becomes the bare path "/sessions".
  const Case cases[] = {
      {"http://127.0.0.1:4100", "http://127.0.0.1:4100/sessions"},
      {"http://127.0.0.1:4100///", "http://127.0.0.1:4100/sessions"},
      {"http://h/a//b/", "http://h/a//b/sessions"},
      {"/", "/sessions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relay);
    // The reply is the empty list, so this loop tests only the shape of the request.
    CommandRun run = run_scripted(answer(200, kEmptyList), [&](HttpClient& client) {
      return run_sessions(client, Sessions{c.relay});
    });
    ASSERT_TRUE(run.result) << run.result.error().message;
    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].method, HttpMethod::kGet);
    EXPECT_EQ(run.requests[0].url, c.url);
    // The list is a GET, and an empty json_body means no body is sent.
    EXPECT_EQ(run.requests[0].json_body, "");
  }
}

TEST(SessionsCommand, PrintsEachSessionWithItsParticipantsThenItsTransfers) {
  struct Case {
    const char* name;
    std::string body;
    const char* out;
  };
  // 18446744073709551615 is the largest 64-bit unsigned value; the expected output shows it
  // printed exactly.
  const std::string transfer =
      R"({"transfer_id":"transfer-7","file_name":"log.txt","direction":"upload",)"
      R"("size_bytes":18446744073709551615,"requested_at":"1","status":"pending"})";
  // Each session line carries its participant count, followed by one indented line per participant
  // and then one per transfer. Sessions print in reply order, not sorted by id. The second session
  // of the third case has no customer_id, created_at or signals, and it is still expected to
  // decode.
  const Case cases[] = {
      {"no sessions", kEmptyList, "no relay sessions\n"},
      {"session without participants or transfers", "{\"sessions\":[" + session_json("") + "]}",
       "session=s1 technician=tech-9 device=dev-3 participants=0\n"},
      {"two sessions in reply order",
       "{\"sessions\":[" +
           session_json(
               participant_json("p1", "connected") + "," + participant_json("p2", "disconnected"),
               transfer) +
           R"(,{"session_id":"s0","technician_id":"t","device_id":"d","participants":[],)"
           R"("transfers":[]}]})",
       "session=s1 technician=tech-9 device=dev-3 participants=2\n"
       "  participant=p1 role=technician status=connected\n"
       "  participant=p2 role=technician status=disconnected\n"
       "  transfer=transfer-7 file=log.txt direction=upload bytes=18446744073709551615 "
       "status=pending\n"
       "session=s0 technician=t device=d participants=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRun run = run_scripted(answer(200, c.body), [](HttpClient& client) {
      return run_sessions(client, Sessions{"http://relay"});
    });
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.output, c.out);
  }
}

TEST(SessionsCommand, EachFailedStepGivesItsMessageOverItsCauseAndPrintsNothing) {
  // The shared transport, status and decoding failures are extended with one case that fails in
  // the payload step. An empty session object fails at the first missing field the decoder
  // reports, session_id.
  std::vector<RequestFailure> failures = common_request_failures();
  failures.push_back({"a session without its device", answer(200, R"({"sessions":[{}]})"),
                      FailedStep::kPayload, [](const std::string&) {
                        return std::vector<std::string>{
                            "error decoding response body",
                            "missing field `session_id` at line 1 column 15"};
                      }});
  // One message per step, in order: sending, a rejected status, and an undecodable payload.
  const StepMessages messages{"relay sessions request failed",
                              "relay sessions request was rejected",
                              "relay sessions payload was invalid"};

  // The expected URL shows that the base's trailing "//" is trimmed before "/sessions" is added.
  expect_failures_reported(failures, messages, "http://relay/sessions", [](HttpClient& client) {
    return run_sessions(client, Sessions{"http://relay//"});
  });
}

TEST(ParticipantAction, PostsTheJoinBodyToTheActionRouteWithTheIdsAsTyped) {
  struct Case {
    const char* name;
    Join options;
    const char* action;
    const char* url;
    const char* body;
  };
  // The ids go into the path exactly as typed, with no percent-encoding, so "a/b?c" adds path and
  // query characters. In the body, the same ids are JSON-escaped. An empty token is still sent, as
  // "".
  const Case cases[] = {
      {"join",
       {"http://relay/", "s1", "p1", "technician", "tok.sig"},
       "join",
       "http://relay/sessions/s1/join",
       R"({"participant_id":"p1","role":"technician","token":"tok.sig"})"},
      {"leave below a path prefix",
       {"http://relay/pre///", "s1", "p1", "operator", ""},
       "leave",
       "http://relay/pre/sessions/s1/leave",
       R"({"participant_id":"p1","role":"operator","token":""})"},
      {"ids with url characters",
       {"http://relay", "a/b?c", "p \"x\"", "r", "t"},
       "join",
       "http://relay/sessions/a/b?c/join",
       R"({"participant_id":"p \"x\"","role":"r","token":"t"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Join& o = c.options;
    CommandRun run = run_scripted(answer(200, session_json("")), [&](HttpClient& client) {
      // The action word becomes the last path segment, after /sessions/<session_id>/.
      return send_participant_action(client, o.relay, o.session_id, o.participant_id, o.role,
                                     o.token, c.action);
    });
    ASSERT_TRUE(run.result) << run.result.error().message;
    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].method, HttpMethod::kPost);
    EXPECT_EQ(run.requests[0].url, c.url);
    EXPECT_EQ(run.requests[0].json_body, c.body);
  }
}

TEST(ParticipantAction, JoinAndLeaveUseTheirOwnRoute) {
  const Join join{"http://relay", "s1", "p1", "technician", "t"};
  const Leave leave{"http://relay", "s1", "p1", "technician", "t"};
  CommandRun joined = run_scripted(answer(200, session_json("")),
                                   [&](HttpClient& client) { return run_join(client, join); });
  CommandRun left = run_scripted(answer(200, session_json("")),
                                 [&](HttpClient& client) { return run_leave(client, leave); });
  ASSERT_EQ(joined.requests.size(), 1u);
  ASSERT_EQ(left.requests.size(), 1u);
  EXPECT_EQ(joined.requests[0].url, "http://relay/sessions/s1/join");
  EXPECT_EQ(left.requests[0].url, "http://relay/sessions/s1/leave");
}

// All three participants are counted, whatever their status. The 201 reply shows that a success
// status other than 200 is accepted.
TEST(ParticipantAction, CountsEveryParticipantWhateverItsStatus) {
  const std::string body = session_json(participant_json("p1", "connected") + "," +
                                        participant_json("p2", "disconnected") + "," +
                                        participant_json("p3", "connected"));
  CommandRun run = run_scripted(answer(201, body), [](HttpClient& client) {
    return run_join(client, Join{"http://relay", "s1", "p3", "technician", "t"});
  });
  ASSERT_TRUE(run.result) << run.result.error().message;
  // Join and leave print only the session id and the count, not the per-participant lines that the
  // list prints.
  EXPECT_EQ(run.output, "session=s1 participants=3\n");
}

TEST(ParticipantAction, EachFailedStepGivesTheActionsMessageOverItsCause) {
  for (const char* action : {"join", "leave"}) {
    SCOPED_TRACE(action);
    std::vector<RequestFailure> failures = common_request_failures();
    // A session-list reply fails here because these actions decode a single session object.
    failures.push_back({"the session list instead of a session", answer(200, kEmptyList),
                        FailedStep::kPayload, [](const std::string&) {
                          return std::vector<std::string>{
                              "error decoding response body",
                              "missing field `session_id` at line 1 column 15"};
                        }});
    const std::string word = action;
    // The send and rejection messages name the action, but both actions share one payload message.
    const StepMessages messages{"relay " + word + " request failed",
                                "relay " + word + " request was rejected",
                                "relay session payload was invalid"};

    expect_failures_reported(failures, messages, "http://relay/sessions/s1/" + word,
                             [&](HttpClient& client) {
                               return send_participant_action(client, "http://relay", "s1", "p1",
                                                              "technician", "t", action);
                             });
  }
}

// The same subcommands with the real client against a fake relay on 127.0.0.1.
class SessionCommandsOverHttp : public ::testing::Test {
 protected:
  // Starts the fake relay and builds the real client with default limits; either failure stops the
  // test before its body runs.
  void SetUp() override {
    ASSERT_TRUE(relay_.start());
    Result<std::unique_ptr<HttpClient>> made = make_curl_http_client(HttpLimits{});
    ASSERT_TRUE(made) << made.error().message;
    client_ = std::move(*made);
  }

  // Runs `call` with the real client; the report of its error (empty on success) and its output.
  std::pair<std::string, std::string> report_and_output(const CommandCall& call) {
    // The error is rendered through format_error_report, the same text a user would see, so the
    // tests compare whole reports.
    const CommandRun run = run_capturing([&] { return call(*client_); });
    return {run.result ? std::string() : format_error_report(run.result.error()), run.output};
  }

  FakeHttpServer relay_;
  std::unique_ptr<HttpClient> client_;
};

// The 404 body carries the relay's own error text, but the report gives only the status and the
// URL. The header checks show that the token travels only in the JSON body, with no Authorization
// or User-Agent header.
TEST_F(SessionCommandsOverHttp, RejectedJoinReportsOnlyTheStatusNotTheRelaysMessage) {
  relay_.add_response(console_test::json_reply(404, R"({"error":"session not found"})"));
  const std::string base = relay_.base_url();

  auto [report, out] = report_and_output([&](HttpClient& client) {
    return run_join(client, Join{base + "/", "s1", "p1", "technician", "tok"});
  });

  EXPECT_EQ(report,
            "Error: relay join request was rejected\n\nCaused by:\n    HTTP status client error "
            "(404 Not Found) for url (" +
                base + "/sessions/s1/join)\n");
  EXPECT_EQ(out, "");
  std::vector<console_test::RecordedRequest> requests = relay_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/sessions/s1/join");
  EXPECT_EQ(requests[0].body, R"({"participant_id":"p1","role":"technician","token":"tok"})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), std::nullopt);
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
}

// A 401 is reported as a rejection, in the same form as a 404.
TEST_F(SessionCommandsOverHttp, RefusedLeaveNamesTheActionAndTheUrl) {
  relay_.add_response(console_test::json_reply(401, R"({"error":"invalid grant signature"})"));
  const std::string base = relay_.base_url();

  auto [report, out] = report_and_output([&](HttpClient& client) {
    return run_leave(client, Leave{base, "s1", "p1", "technician", "bad"});
  });

  EXPECT_EQ(report,
            "Error: relay leave request was rejected\n\nCaused by:\n    HTTP status client error "
            "(401 Unauthorized) for url (" +
                base + "/sessions/s1/leave)\n");
  EXPECT_EQ(out, "");
}

// The path prefix "/relay" is kept and only its trailing slashes go. A 404 from the prefixed route
// counts as a rejection, not as a failed send.
TEST_F(SessionCommandsOverHttp, PathPrefixStaysAndItsNotFoundIsARejection) {
  relay_.add_response(console_test::json_reply(404, R"({"error":"route not found"})"));
  const std::string base = relay_.base_url();

  auto [report, out] = report_and_output(
      [&](HttpClient& client) { return run_sessions(client, Sessions{base + "/relay///"}); });

  EXPECT_EQ(report,
            "Error: relay sessions request was rejected\n\nCaused by:\n    HTTP status client "
            "error (404 Not Found) for url (" +
                base + "/relay/sessions)\n");
  ASSERT_EQ(relay_.requests().size(), 1u);
  EXPECT_EQ(relay_.requests()[0].target, "/relay/sessions");
}

TEST_F(SessionCommandsOverHttp, RefusedConnectionIsASendFailureWithNothingPrinted) {
  // The base URL is read before stopping, so the request goes to a port that no longer accepts
  // connections.
  const std::string base = relay_.base_url();
  relay_.stop();

  auto [report, out] =
      report_and_output([&](HttpClient& client) { return run_sessions(client, Sessions{base}); });

  // rfind from position 0 tests that the report starts with this text; the OS error text that
  // follows differs by platform, so it is searched for separately below.
  EXPECT_EQ(report.rfind("Error: relay sessions request failed\n\nCaused by:\n    0: error "
                         "sending request for url (" +
                             base + "/sessions)\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find(os_error_text(ECONNREFUSED)), std::string::npos) << report;
  EXPECT_EQ(out, "");
}

TEST_F(SessionCommandsOverHttp, SlashOnlyBaseFailsToBuildTheRequestWithoutConnecting) {
  // "/" trims to empty, which leaves the URL "/sessions" with no scheme or host. The real client
  // fails while building the request, and the empty request log shows that nothing reached the
  // relay.
  auto [report, out] =
      report_and_output([&](HttpClient& client) { return run_sessions(client, Sessions{"/"}); });

  EXPECT_EQ(report.rfind("Error: relay sessions request failed\n\nCaused by:\n    0: builder "
                         "error\n",
                         0),
            0u)
      << report;
  EXPECT_TRUE(relay_.requests().empty());
  EXPECT_EQ(out, "");
}

TEST_F(SessionCommandsOverHttp, BodyCutShortIsAnInvalidPayload) {
  // Only the 13 bytes of `{"sessions":[` are sent, against a promised 100; the expected 87
  // remaining bytes is 100 minus 13.
  relay_.add_response(console_test::cut_body(200, R"({"sessions":[)", 100));
  const std::string base = relay_.base_url();

  auto [report, out] =
      report_and_output([&](HttpClient& client) { return run_sessions(client, Sessions{base}); });

  // The client's reason is the cause beneath; it is not wrapped as a decoding failure.
  EXPECT_EQ(report,
            "Error: relay sessions payload was invalid\n\nCaused by:\n"
            "    0: request or response body error\n"
            "    1: transfer closed with 87 bytes remaining to read\n");
  EXPECT_EQ(out, "");
}

// The reply is indented over several lines and labelled text/plain, yet it is still decoded as
// JSON.
TEST_F(SessionCommandsOverHttp, PrettyPrintedListIsReadWhateverItsContentType) {
  relay_.add_response(console_test::reply(
      200,
      "{\n  \"sessions\": [\n    " + session_json(participant_json("p1", "connected")) + "\n  ]\n}",
      {{"Content-Type", "text/plain"}}));

  auto [report, out] = report_and_output(
      [&](HttpClient& client) { return run_sessions(client, Sessions{relay_.base_url()}); });

  EXPECT_EQ(report, "");
  EXPECT_EQ(out,
            "session=s1 technician=tech-9 device=dev-3 participants=1\n"
            "  participant=p1 role=technician status=connected\n");
}

}  // namespace
}  // namespace console
