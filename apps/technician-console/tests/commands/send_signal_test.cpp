/*
 * Tests for the send-signal command. The typed payload, or the contents of a file named after "@",
 * must parse as exactly one JSON value. It is then re-encoded compactly with sorted object keys
 * and placed in a POST body along with the sender, recipient, kind and token. The reply is a list
 * of signals, and only its length is printed as signal_count. A payload or file that cannot be
 * used stops the command before any request is made, and nothing is printed.
 */
#include "commands/send_signal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/curl_http_client.hpp"
#include "support/command_run.hpp"
#include "support/error_printing.hpp"
#include "support/recording_http_client.hpp"
#include "support/scratch_files.hpp"

namespace console {
namespace {

using console_test::answer;
using console_test::RecordingHttpClient;
using console_test::run_capturing;
using console_test::ScratchDirectory;

// The URL expected for every options_with_payload call: the relay base plus session sess-1.
constexpr const char* kSendSignalsUrl = "http://127.0.0.1:4100/sessions/sess-1/signals";
// A one-element signal list, so a successful send prints signal_count=1.
constexpr const char* kOneSignal =
    R"([{"signal_id":"signal-9","sequence":9,"from_participant_id":"tech-1",)"
    R"("to_participant_id":null,"kind":"note","payload":1,"created_at":"1"}])";

// The body expected from these options names tech-1 as sender, dev-1 as recipient, "note" as kind
// and "tok" as token.
SendSignal options_with_payload(std::string payload) {
  return SendSignal{"http://127.0.0.1:4100", "sess-1", "tech-1", "note",
                    std::move(payload),      "dev-1",  "tok"};
}

// The payload is spliced in raw because each case already gives the compact encoding expected.
std::string body_with_payload(const std::string& payload) {
  return R"({"from_participant_id":"tech-1","to_participant_id":"dev-1","kind":"note","payload":)" +
         payload + R"(,"token":"tok"})";
}

// For example, depth 2 gives "[[]]". Depth 127 is accepted below and depth 128 is refused.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(SendSignal, PayloadIsSentReencodedCompactWithSortedKeys) {
  struct Case {
    std::string typed;
    std::string sent;
  };
  const Case cases[] = {
      {R"( { "b" : 1 ,	"a" : [ true , null ] } )", R"({"a":[true,null],"b":1})"},
      {" 42 ", "42"},
      {"\r\n-7\t", "-7"},
      {R"({"a":1,"a":{"z":2,"y":3}})", R"({"a":{"y":3,"z":2}})"},
      {R"("caf\u00e9 \/ \"q\"")", "\"caf\xC3\xA9 / \\\"q\\\"\""},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2.50", "2.5"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"[]", "[]"},
      {"null", "null"},
      {nested_arrays(127), nested_arrays(127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    RecordingHttpClient client({answer(200, kOneSignal)});
    auto run =
        run_capturing([&] { return run_send_signal(client, options_with_payload(c.typed)); });
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.output, "signal_count=1\n");
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].method, HttpMethod::kPost);
    EXPECT_EQ(client.requests[0].url, kSendSignalsUrl);
    EXPECT_EQ(client.requests[0].json_body, body_with_payload(c.sent));
  }
}

TEST(SendSignal, PayloadThatIsNotExactlyOneJsonValueIsRefusedBeforeAnyRequest) {
  // The refused inputs are: empty or blank text, two values, trailing text, an unclosed object, a
  // trailing comma, single quotes, unquoted keys, a cut-off literal, a leading zero, a bare
  // decimal point, a raw newline in a string, a form feed (which is not JSON whitespace), 128
  // levels of nesting, and a byte-order mark.
  const std::string refused[] = {
      "",
      " ",
      "1 2",
      "{} x",
      "{",
      "[1,]",
      "'a'",
      "{a:1}",
      "tru",
      "01",
      "1.",
      "\"a\nb\"",
      "\f1",
      nested_arrays(128),
      "\xEF\xBB\xBF{}",
  };
  for (const std::string& typed : refused) {
    SCOPED_TRACE(typed.substr(0, 40));
    RecordingHttpClient client;
    auto run = run_capturing([&] { return run_send_signal(client, options_with_payload(typed)); });
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().message, "signal payload must be valid JSON");
    ASSERT_EQ(run.result.error().causes.size(), 1u);
    // The single cause is the reader's own message, which always carries a position.
    EXPECT_NE(run.result.error().causes[0].find(" at line "), std::string::npos)
        << run.result.error().causes[0];
    EXPECT_TRUE(client.requests.empty());
    EXPECT_EQ(run.output, "");
  }
}

TEST(SendSignal, EmptyPayloadCauseIsTheReadersMessageWithItsPosition) {
  // With empty input the reader fails at column 0, before it has read any character.
  Result<jsonrec::Value> payload = read_signal_payload("");
  ASSERT_FALSE(payload);
  EXPECT_EQ(payload.error(), make_error("signal payload must be valid JSON",
                                        {"EOF while parsing a value at line 1 column 0"}));
}

class SendSignalPayloadFile : public ::testing::Test {
 protected:
  // Writes the bytes to a file in the scratch directory and returns its path for use after "@".
  std::string file(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = scratch_.path() / name;
    console_test::write_file(path, bytes);
    return path.string();
  }

  ScratchDirectory scratch_;
};

TEST_F(SendSignalPayloadFile, AtSignReadsTheWholeFileAsThePayload) {
  // The file's newlines and indentation are dropped in the body sent, keys are sorted, and the
  // non-ASCII string keeps its raw UTF-8 bytes.
  const std::string path = file("payload.json", "{\n  \"y\": \"\xC3\xA9\",\n  \"x\": [1]\n}\n");
  RecordingHttpClient client({answer(200, kOneSignal)});
  auto run =
      run_capturing([&] { return run_send_signal(client, options_with_payload("@" + path)); });
  ASSERT_TRUE(run.result) << run.result.error().message;
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].json_body, body_with_payload("{\"x\":[1],\"y\":\"\xC3\xA9\"}"));
}

TEST_F(SendSignalPayloadFile, RelativePathIsTakenFromTheCurrentDirectory) {
  file("rel.json", "[7]");
  const std::filesystem::path previous = std::filesystem::current_path();
  // The previous directory is restored before any assertion; an ASSERT that failed first would
  // return early and leave the working directory changed.
  std::filesystem::current_path(scratch_.path());
  Result<jsonrec::Value> payload = read_signal_payload("@rel.json");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(payload) << payload.error().message;
  // A non-negative integer is read as an unsigned 64-bit value.
  EXPECT_EQ(*payload, jsonrec::Value(jsonrec::Array{jsonrec::Value(std::uint64_t{7})}));
}

TEST_F(SendSignalPayloadFile, FileThatCannotBeUsedNamesThePathAfterTheAtSign) {
  const std::string missing = (scratch_.path() / "missing.json").string();
  const std::string latin1 = file("latin1.json", "\"caf\xE9\"");
  const std::string bom = file("bom.json", "\xEF\xBB\xBF{\"a\":1}");
  struct Case {
    std::string option;
    Error expected;
  };
  // A bare "@" names an empty path, so the message ends in a space. Read failures carry the OS
  // reason, and a byte that is not valid UTF-8 fails the read itself. A byte-order mark passes the
  // read but fails JSON parsing at column 1, so it gets the payload message, not the file message.
  const Case cases[] = {
      {"@", make_error("failed to read signal payload file ",
                       {"No such file or directory (os error 2)"})},
      {"@" + missing, make_error("failed to read signal payload file " + missing,
                                 {"No such file or directory (os error 2)"})},
      {"@" + scratch_.path().string(),
       make_error("failed to read signal payload file " + scratch_.path().string(),
                  {"Is a directory (os error 21)"})},
      {"@" + latin1, make_error("failed to read signal payload file " + latin1,
                                {"stream did not contain valid UTF-8"})},
      {"@" + bom,
       make_error("signal payload must be valid JSON", {"expected value at line 1 column 1"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    RecordingHttpClient client;
    auto run =
        run_capturing([&] { return run_send_signal(client, options_with_payload(c.option)); });
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error(), c.expected);
    EXPECT_TRUE(client.requests.empty());
  }
}

TEST(SendSignal, AbsentRecipientIsNullAndAnEmptyOneIsTheEmptyText) {
  struct Case {
    std::optional<std::string> recipient;
    const char* sent;
  };
  // An absent recipient is sent as null, while an empty one is sent as the empty string.
  const Case cases[] = {{std::nullopt, "null"}, {std::string(), "\"\""}, {"dev-2", "\"dev-2\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    RecordingHttpClient client({answer(200, "[]")});
    // The empty kind and token are still sent as "" fields, and the empty reply list prints
    // signal_count=0.
    SendSignal options{"http://h/", "s", "tech-1", "", "{}", c.recipient, ""};
    auto run = run_capturing([&] { return run_send_signal(client, options); });
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.output, "signal_count=0\n");
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].json_body,
              std::string(R"({"from_participant_id":"tech-1","to_participant_id":)") + c.sent +
                  R"(,"kind":"","payload":{},"token":""})");
  }
}

TEST(SendSignal, EachFailedRequestStepHasItsOwnMessageAndPrintsNothing) {
  // The third message here says "response", where the session commands say "payload".
  console_test::expect_failures_reported(
      console_test::common_request_failures(),
      {"relay signal request failed", "relay signal request was rejected",
       "relay signal response was invalid"},
      kSendSignalsUrl,
      [](HttpClient& client) { return run_send_signal(client, options_with_payload("{}")); });
}

TEST(SendSignal, RelayBaseOfOnlySlashesFailsToSendWithTheRealClient) {
  Result<std::unique_ptr<HttpClient>> client = make_curl_http_client(HttpLimits{});
  ASSERT_TRUE(client) << client.error().message;
  SendSignal options = options_with_payload("{}");
  // "///" trims to nothing, which leaves a URL with no host, so the real client fails while
  // building the request.
  options.relay = "///";
  auto run = run_capturing([&] { return run_send_signal(**client, options); });
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message, "relay signal request failed");
  ASSERT_FALSE(run.result.error().causes.empty());
  EXPECT_EQ(run.result.error().causes[0], "builder error");
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace console
