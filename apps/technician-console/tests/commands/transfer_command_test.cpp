/*
 * Tests for the transfer request command. Each transfer id is "transfer-" followed by nanoseconds
 * since 1970, taken from a time point and set to zero before that. The id is posted with the
 * participant and file details to /sessions/<id>/transfers, and the length of the returned list is
 * printed. request_transfer_at takes the time as an argument, which keeps ids fixed in tests,
 * while run_request_transfer reads the system clock, so only the id's form can be checked.
 */
#include "commands/transfer_command.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/command_run.hpp"
#include "support/recording_http_client.hpp"

namespace console {
namespace {

using namespace console_test;
using std::chrono::nanoseconds;
using std::chrono::system_clock;

// Builds a system-clock time point from a raw count of nanoseconds since the epoch.
system_clock::time_point at(long long nanoseconds_since_epoch) {
  return system_clock::time_point(nanoseconds(nanoseconds_since_epoch));
}

std::string transfer_json(const std::string& id) {
  return R"({"transfer_id":")" + id +
         R"(","file_name":"f","direction":"download",)"
         R"("size_bytes":1,"requested_at":"1700000000","status":"pending"})";
}

TEST(TransferId, IsTheNanosecondsSince1970OrZeroBefore) {
  struct Case {
    long long nanoseconds;
    const char* id;
  };
  // Any time before the epoch, even one day earlier, gives transfer-0, and the largest signed
  // 64-bit count is printed in full.
  const Case cases[] = {
      {0, "transfer-0"},
      {1, "transfer-1"},
      {-1, "transfer-0"},
      {-86'400'000'000'000LL, "transfer-0"},
      {1'700'000'000'123'456'700LL, "transfer-1700000000123456700"},
      {9'223'372'036'854'775'807LL, "transfer-9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(transfer_id_at(at(c.nanoseconds)), c.id);
  }
}

TEST(TransferId, FromTheSystemClockIsADecimalCountWithoutLeadingZeros) {
  // The options in order are relay, session, participant, role, token, file name, direction and
  // size.
  const RequestTransfer options{"http://relay", "s1", "p1", "technician", "t", "f", "up", 1};
  const CommandRun run =
      run_scripted(answer(200, "[" + transfer_json("t") + "]"),
                   [&](HttpClient& client) { return run_request_transfer(client, options); });

  ASSERT_TRUE(run.result) << run.result.error().message;
  ASSERT_EQ(run.requests.size(), 1u);
  const std::string& body = run.requests[0].json_body;
  const std::string prefix = R"({"transfer_id":"transfer-)";
  // The body must start with the transfer_id field; the digits are then read up to the closing
  // quote.
  ASSERT_EQ(body.rfind(prefix, 0), 0u) << body;
  const std::size_t end = body.find('"', prefix.size());
  const std::string digits = body.substr(prefix.size(), end - prefix.size());
  ASSERT_FALSE(digits.empty());
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
  EXPECT_NE(digits[0], '0') << digits;
}

TEST(RequestTransfer, PostsTheTransferBodyAndPrintsTheCountOfTheReturnedList) {
  struct Case {
    const char* name;
    RequestTransfer options;
    std::string reply;
    const char* url;
    const char* body;
    const char* out;
  };
  // Every body carries transfer-5 from at(5). The printed count is the length of the returned
  // list, so three listed transfers give 3. The session id "a b" goes into the URL unescaped, and
  // the file name's backslash is JSON-escaped in the body. Direction is free text, size may be the
  // largest 64-bit unsigned value, and whitespace around an empty reply list is accepted.
  const Case cases[] = {
      {"first transfer of a session",
       {"http://relay//", "s1", "p1", "technician", "tok", "log.txt", "upload", 2048},
       "[" + transfer_json("transfer-5") + "]",
       "http://relay/sessions/s1/transfers",
       R"({"transfer_id":"transfer-5","participant_id":"p1","role":"technician","token":"tok",)"
       R"("file_name":"log.txt","direction":"upload","size_bytes":2048})",
       "transfer_count=1\n"},
      {"largest size and free direction, earlier transfers counted",
       {"http://relay/p", "a b", "p2", "device", "", "x\\y", "sideways", 18446744073709551615u},
       "[" + transfer_json("a") + "," + transfer_json("b") + "," + transfer_json("c") + "]",
       "http://relay/p/sessions/a b/transfers",
       R"({"transfer_id":"transfer-5","participant_id":"p2","role":"device","token":"",)"
       R"("file_name":"x\\y","direction":"sideways","size_bytes":18446744073709551615})",
       "transfer_count=3\n"},
      {"empty list",
       {"http://relay", "s1", "p1", "technician", "t", "f", "d", 0},
       " [ ] ",
       "http://relay/sessions/s1/transfers",
       R"({"transfer_id":"transfer-5","participant_id":"p1","role":"technician","token":"t",)"
       R"("file_name":"f","direction":"d","size_bytes":0})",
       "transfer_count=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandRun run = run_scripted(answer(200, c.reply), [&](HttpClient& client) {
      return request_transfer_at(client, c.options, at(5));
    });

    ASSERT_TRUE(run.result) << run.result.error().message;
    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].method, HttpMethod::kPost);
    EXPECT_EQ(run.requests[0].url, c.url);
    EXPECT_EQ(run.requests[0].json_body, c.body);
    EXPECT_EQ(run.output, c.out);
  }
}

TEST(RequestTransfer, EachFailedStepGivesItsMessageOverItsCauseAndPrintsNothing) {
  std::vector<RequestFailure> failures = common_request_failures();
  // A single transfer object fails decoding because the reply must be a list.
  failures.push_back({"one transfer instead of a list", answer(200, transfer_json("t")),
                      FailedStep::kPayload, [](const std::string&) {
                        return std::vector<std::string>{
                            "error decoding response body",
                            "invalid type: map, expected a sequence at line 1 column 0"};
                      }});
  const StepMessages messages{"relay transfer request failed",
                              "relay transfer request was rejected",
                              "relay transfer payload was invalid"};
  const RequestTransfer options{"http://relay", "s1", "p1", "technician", "t", "f", "up", 1};

  expect_failures_reported(
      failures, messages, "http://relay/sessions/s1/transfers",
      [&](HttpClient& client) { return request_transfer_at(client, options, at(0)); });
}

}  // namespace
}  // namespace console
