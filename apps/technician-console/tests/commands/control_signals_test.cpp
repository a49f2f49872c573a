/*
 * Tests the console's control-signal commands, each of which POSTs one JSON signal to the relay's
 * signals route for a session and prints how many signals the relay's reply lists. Each command
 * runs either through a RecordingHttpClient, which returns scripted answers and keeps the requests
 * it was sent, or through the curl client against a local FakeHttpServer to see the bytes on the
 * wire. run_capturing wraps a command call and returns its result together with what it printed,
 * so each test checks the request, the printed count and any error chain at once. Option structs
 * are built directly or through parse_cli, so the parser's defaults are covered as well.
 */
#include "commands/control_signals.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <test_support/scoped_environment.hpp>

#include "command_line.hpp"
#include "http/curl_http_client.hpp"
#include "support/command_run.hpp"
#include "support/error_printing.hpp"
#include "support/fake_http_server.hpp"
#include "support/recording_http_client.hpp"

namespace console {
namespace {

using console_test::answer;
using console_test::RecordingHttpClient;
using console_test::run_capturing;

// Relay base with a trailing slash; every expected URL joins it to the route with a single slash,
// as kSignalsUrl shows.
constexpr const char* kRelay = "http://127.0.0.1:4100/";
constexpr const char* kSignalsUrl = "http://127.0.0.1:4100/sessions/sess-1/signals";

// Builds a JSON array of count signal records numbered from 1, the shape the relay answers a
// signal POST with; count 3 gives three objects and count 0 gives "[]". The commands print
// signal_count as the length of this array.
std::string signal_list(int count) {
  std::string list = "[";
  for (int i = 1; i <= count; ++i) {
    // A comma before every element but the first keeps the array valid JSON.
    if (i > 1) list += ",";
    list += R"({"signal_id":"signal-)" + std::to_string(i) + R"(","sequence":)" +
            std::to_string(i) +
            R"(,"from_participant_id":"tech-1","to_participant_id":"dev-1","kind":"k",)"
            R"("payload":null,"created_at":"1700000000"})";
  }
  return list + "]";
}

using Handler = std::function<Result<void>(HttpClient&)>;

// One row of the table below: a label for SCOPED_TRACE, a call to one subcommand, and the exact
// JSON body that call must send.
struct PostCase {
  const char* name;
  Handler run;
  const char* body;
};

TEST(ControlSignals, EachSubcommandPostsItsKindAndPayloadToTheRecipient) {
  const PostCase cases[] = {
      {"mouse-move",
       [](HttpClient& c) {
         return run_mouse_move(c, {kRelay, "sess-1", "tech-1", "dev-1", -5, 7, "tok"});
       },
       R"({"from_participant_id":"tech-1","to_participant_id":"dev-1",)"
       R"("kind":"control.mouse_move","payload":{"x":-5,"y":7},"token":"tok"})"},
      {"mouse-click",
       [](HttpClient& c) {
         return run_mouse_click(c, {kRelay, "sess-1", "tech-1", "dev-1", "right", "tok"});
       },
       R"({"from_participant_id":"tech-1","to_participant_id":"dev-1",)"
       R"("kind":"control.mouse_click","payload":{"button":"right"},"token":"tok"})"},
      {"key-text",
       [](HttpClient& c) {
         // Leading and trailing spaces, a non-ASCII letter, a tab and quotes: the expected body
         // keeps the text untrimmed, escapes the tab and the quotes, and leaves the accented
         // letter raw.
         return run_key_text(c, {kRelay, "sess-1", "tech-1", "dev-1", " héllo\t\"x\" ", "tok"});
       },
       R"({"from_participant_id":"tech-1","to_participant_id":"dev-1",)"
       R"("kind":"control.key_text","payload":{"text":" héllo\t\"x\" "},"token":"tok"})"},
      {"key-press",
       [](HttpClient& c) {
         // An empty recipient and an empty token are still sent as empty strings, not as null;
         // only send_control_signal with std::nullopt yields null.
         return run_key_press(c, {kRelay, "sess-1", "tech-1", "", "Enter", ""});
       },
       R"({"from_participant_id":"tech-1","to_participant_id":"",)"
       R"("kind":"control.key_press","payload":{"key":"Enter"},"token":""})"},
      {"request-frame at a fixed clock",
       [](HttpClient& c) {
         // 1700000000250 ms is 1700000000.25 s; the expected requestedAt is "1700000000", so the
         // fraction is dropped and the seconds are sent as a JSON string.
         const std::chrono::system_clock::time_point now(std::chrono::milliseconds(1700000000250));
         return run_request_frame_at(c, {kRelay, "sess-1", "tech-1", "dev-1", "tok"}, now);
       },
       R"({"from_participant_id":"tech-1","to_participant_id":"dev-1",)"
       R"("kind":"capture.request","payload":{"requestedAt":"1700000000"},"token":"tok"})"},
      {"request-frame before 1970",
       [](HttpClient& c) {
         // A day before the epoch is -86400 s, yet the expected requestedAt is "0", so a pre-1970
         // clock is not sent as a negative count.
         const std::chrono::system_clock::time_point now(std::chrono::hours(-24));
         return run_request_frame_at(c, {kRelay, "sess-1", "tech-1", "dev-1", "tok"}, now);
       },
       R"({"from_participant_id":"tech-1","to_participant_id":"dev-1",)"
       R"("kind":"capture.request","payload":{"requestedAt":"0"},"token":"tok"})"},
  };
  for (const PostCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh client per row, scripted with one 200 answer listing three signals, so each row sees
    // exactly one request of its own.
    RecordingHttpClient client({answer(200, signal_list(3))});
    auto run = run_capturing([&] { return c.run(client); });
    ASSERT_TRUE(run.result) << run.result.error().message;
    // The only output is the count of signals in the reply, here 3.
    EXPECT_EQ(run.output, "signal_count=3\n");
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].method, HttpMethod::kPost);
    EXPECT_EQ(client.requests[0].url, kSignalsUrl);
    EXPECT_EQ(client.requests[0].json_body, c.body);
  }
}

// The command line as typed, so that the defaults are the parser's.
template <class Options>
Options parsed(std::vector<std::string> args) {
  auto cli = parse_cli(args);
  EXPECT_TRUE(cli.has_value());
  // On a parse failure the EXPECT above already fails the test; returning default Options lets the
  // caller go on instead of dereferencing an empty result.
  return cli ? std::get<Options>(cli->command) : Options{};
}

TEST(ControlSignals, ClickDefaultsToTheLeftButtonAndAnEmptyTextIsSent) {
  const std::vector<std::string> common = {
      "--session-id", "sess-1", "--participant-id",    "tech-1",
      "--token",      "tok",    "--to-participant-id", "dev-1"};
  // Neither command line gives --button, so the click's button comes from the parser's default.
  std::vector<std::string> click = {"mouse-click"};
  click.insert(click.end(), common.begin(), common.end());
  // --text is passed with an empty value to show that an empty text is accepted and sent.
  std::vector<std::string> text = {"key-text", "--text", ""};
  text.insert(text.end(), common.begin(), common.end());

  // Two scripted answers, used in order by the click and then by the typed text.
  RecordingHttpClient client({answer(200, "[]"), answer(200, "[]")});
  auto clicked = run_capturing([&] { return run_mouse_click(client, parsed<MouseClick>(click)); });
  auto typed = run_capturing([&] { return run_key_text(client, parsed<KeyText>(text)); });

  ASSERT_TRUE(clicked.result);
  ASSERT_TRUE(typed.result);
  EXPECT_EQ(clicked.output, "signal_count=0\n");
  ASSERT_EQ(client.requests.size(), 2u);
  EXPECT_NE(client.requests[0].json_body.find(R"("payload":{"button":"left"})"), std::string::npos)
      << client.requests[0].json_body;
  EXPECT_NE(client.requests[1].json_body.find(R"("payload":{"text":""})"), std::string::npos)
      << client.requests[1].json_body;
}

TEST(ControlSignals, RequestFrameSendsTheSystemClockInWholeSeconds) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  using std::chrono::system_clock;
  RecordingHttpClient client({answer(200, "[]")});
  // The sent time is bracketed by whole-second readings taken before and after the call, so it
  // must lie between them whatever second the test runs in.
  const auto before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  auto run = run_capturing([&] {
    return run_request_frame(client, {kRelay, "sess-1", "tech-1", "dev-1", "tok"});
  });
  const auto after = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();

  ASSERT_TRUE(run.result);
  ASSERT_EQ(client.requests.size(), 1u);
  const std::string& body = client.requests[0].json_body;
  const std::string marker = R"("requestedAt":")";
  const std::size_t start = body.find(marker);
  ASSERT_NE(start, std::string::npos) << body;
  // Takes the text between the end of the marker and the next quote, which is the string value of
  // requestedAt.
  const std::string digits = body.substr(
      start + marker.size(), body.find('"', start + marker.size()) - start - marker.size());
  ASSERT_FALSE(digits.empty());
  // Digits only: no sign, fraction or exponent.
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
  const long long sent = std::stoll(digits);
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, after);
}

TEST(ControlSignals, EachFailedStepNamesTheKindOrTheResponseAndPrintsNothing) {
  std::vector<console_test::RequestFailure> failures = console_test::common_request_failures();
  // Besides the shared transport and status failures, a 200 answer holding an object where the
  // signal array is due must fail at the payload step, with the decoder's messages as causes.
  failures.push_back({"an object where the list is due", answer(200, R"({"signals":[]})"),
                      console_test::FailedStep::kPayload, [](const std::string&) {
                        return std::vector<std::string>{
                            "error decoding response body",
                            "invalid type: map, expected a sequence at line 1 column 0"};
                      }});
  // The three messages belong to the send, status and decoding steps in that order; the first two
  // name the signal kind, here control.key_press.
  console_test::expect_failures_reported(
      failures,
      {"failed to send signal control.key_press", "signal control.key_press was rejected",
       "relay signal response was invalid"},
      kSignalsUrl, [](HttpClient& client) {
        return run_key_press(client, {kRelay, "sess-1", "tech-1", "dev-1", "Enter", "t"});
      });
  // mouse-move gets the same three messages with its own kind, checked against the shared failures
  // only.
  console_test::expect_failures_reported(
      console_test::common_request_failures(),
      {"failed to send signal control.mouse_move", "signal control.mouse_move was rejected",
       "relay signal response was invalid"},
      kSignalsUrl, [](HttpClient& client) {
        return run_mouse_move(client, {kRelay, "sess-1", "tech-1", "dev-1", 1, 2, "t"});
      });
}

TEST(ControlSignals, SendControlSignalPassesNoRecipientAsNull) {
  RecordingHttpClient client({answer(200, signal_list(1))});
  auto run = run_capturing([&] {
    return send_control_signal(client, "http://h//", "s", "tech-1", "capture.request",
                               jsonrec::make_object({{"requestedAt", "1"}}), std::nullopt, "t");
  });
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.output, "signal_count=1\n");
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].url, "http://h/sessions/s/signals");
  EXPECT_EQ(client.requests[0].json_body,
            R"({"from_participant_id":"tech-1","to_participant_id":null,)"
            R"("kind":"capture.request","payload":{"requestedAt":"1"},"token":"t"})");
}

// The real client against a local server: what actually goes over the wire.
TEST(ControlSignals, MouseMoveGoesOverTheWireAsCompactJson) {
  // The real client runs with the environment from test_support::local_traffic_only for this
  // test's scope.
  const test_support::ScopedEnvironment local(test_support::local_traffic_only());
  console_test::FakeHttpServer server;
  ASSERT_TRUE(server.start());
  // One queued reply listing two signals, so the printed count is 2.
  server.add_response(console_test::json_reply(200, signal_list(2)));
  // Default HttpLimits; if the client cannot be built, the test stops with its message.
  Result<std::unique_ptr<HttpClient>> client = make_curl_http_client(HttpLimits{});
  ASSERT_TRUE(client) << client.error().message;

  auto run = run_capturing([&] {
    return run_mouse_move(**client,
                          {server.base_url() + "/", "sess-1", "tech-1", "dev-1", 10, -20, "tok"});
  });

  ASSERT_TRUE(run.result) << run.result.error().message;
  EXPECT_EQ(run.output, "signal_count=2\n");
  const std::vector<console_test::RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/sessions/sess-1/signals");
  // The body goes out with a JSON Content-Type and as exactly the compact text the
  // recording-client rows expect, with keys in the order from, to, kind, payload, token.
  EXPECT_EQ(requests[0].header("Content-Type"), std::optional<std::string>("application/json"));
  EXPECT_EQ(requests[0].body,
            R"({"from_participant_id":"tech-1","to_participant_id":"dev-1",)"
            R"("kind":"control.mouse_move","payload":{"x":10,"y":-20},"token":"tok"})");
}

}  // namespace
}  // namespace console
