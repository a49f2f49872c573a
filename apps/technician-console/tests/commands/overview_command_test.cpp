/*
 * Tests the seller-overview command, which GETs one seller route below an API base and prints the
 * seller's fields, a count for each of four groups and the first few entries of each group. Every
 * test scripts a single reply with run_scripted and checks the request it records, the exact
 * printed text, or the error chain when a step fails. Small helpers build the JSON bodies, so each
 * test varies only the part it is about.
 */
#include "commands/overview_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/command_run.hpp"
#include "support/recording_http_client.hpp"

namespace console {
namespace {

using namespace console_test;

// The seller object plus the caller's fields, which follow its comma and must be valid JSON
// members with no trailing comma.
std::string seller_json(const std::string& fields) {
  return R"({"seller":{"name":"Quintaro Repairs","verified":true,"responseSlaMinutes":15},)" +
         fields + "}";
}

// Session entry i with id api-si, status open and summary "summary i", matching the lines the
// command prints.
std::string session_json(int i) {
  const std::string id = std::to_string(i);
  return R"({"id":"api-s)" + id + R"(","status":"open","aiSummary":"summary )" + id + R"("})";
}

// Invoice entry i with a signed gross amount, so a negative total can be shown to print as it is.
std::string invoice_json(int i, int gross) {
  const std::string id = std::to_string(i);
  return R"({"id":"inv-)" + id + R"(","grossUsd":)" + std::to_string(gross) +
         R"(,"quickbooksSync":"synced"})";
}

// Runs run_overview against one scripted reply and returns the result, the printed text and the
// recorded requests together.
CommandRun run_with(const Overview& options, Result<HttpReply> reply) {
  return run_scripted(std::move(reply),
                      [&](HttpClient& client) { return run_overview(client, options); });
}

TEST(OverviewCommand, GetsTheSellerRouteBelowTheTrimmedApiBaseWithTheIdAsTyped) {
  struct Case {
    Overview options;
    const char* url;
  };
  // Trailing slashes are trimmed from the base ("api///" becomes "api"), but inner double slashes
  // stay, and the seller id is appended as typed, with no escaping of space, slash, ? or #. A base
  // of "/" trims to nothing, giving "/crm/seller/s1".
  const Case cases[] = {
      {{"http://127.0.0.1:4000/api", "seller-quintaro"},
       "http://127.0.0.1:4000/api/crm/seller/seller-quintaro"},
      {{"http://127.0.0.1:4000/api///", "s1"}, "http://127.0.0.1:4000/api/crm/seller/s1"},
      {{"http://h//x/", "a b/c?d#e"}, "http://h//x/crm/seller/a b/c?d#e"},
      {{"/", "s1"}, "/crm/seller/s1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Empty groups are enough for the request checks; the reply only has to decode.
    CommandRun run = run_with(c.options, answer(200, seller_json(R"("sessions":[],"quotes":[],)"
                                                                 R"("orders":[],"invoices":[])")));
    ASSERT_TRUE(run.result) << run.result.error().message;
    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].method, HttpMethod::kGet);
    EXPECT_EQ(run.requests[0].url, c.url);
    // A GET carries no JSON body.
    EXPECT_EQ(run.requests[0].json_body, "");
  }
}

TEST(OverviewCommand, PrintsFullCountsButListsOnlyTheFirstEntriesOfEachGroup) {
  std::string sessions;
  for (int i = 1; i <= 5; ++i) sessions += (i > 1 ? "," : "") + session_json(i);
  // Five sessions and three invoices give full counts of 5 and 3, but only sessions 1 to 3 and
  // invoices 1 and 2 are listed.
  const std::string body = seller_json(
      R"("sessions":[)" + sessions +
      R"(],"quotes":[{"id":"q1","title":"Screen swap","status":"sent","amountUsd":120}],)"
      R"("orders":[],"invoices":[)" +
      invoice_json(1, 99) + "," + invoice_json(2, -5) + "," + invoice_json(3, 7) + "]");

  CommandRun run = run_with({"http://api", "s"}, answer(200, body));

  ASSERT_TRUE(run.result) << run.result.error().message;
  // Count lines come first, then the listed entries grouped as sessions, quotes, orders, invoices;
  // an amount prints as a dollar sign before the plain integer, so -5 prints as $-5.
  EXPECT_EQ(run.output,
            "seller=Quintaro Repairs\n"
            "verified=true\n"
            "response_sla_minutes=15\n"
            "active_sessions=5\n"
            "quotes=1\n"
            "orders=0\n"
            "invoices=3\n"
            "session api-s1 [open] summary 1\n"
            "session api-s2 [open] summary 2\n"
            "session api-s3 [open] summary 3\n"
            "quote q1 [sent] $120 Screen swap\n"
            "invoice inv-1 [synced] $99\n"
            "invoice inv-2 [synced] $-5\n");
}

TEST(OverviewCommand, PrintsNegativeNumbersAndFalseAsTheyAre) {
  // The lowest 32-bit amount and a negative SLA print unchanged, and false prints as false; the
  // third order is past the listing limit of two, so only the count includes it.
  const std::string body =
      R"({"seller":{"name":"N","verified":false,"responseSlaMinutes":-30},"sessions":[],)"
      R"("quotes":[],"orders":[{"id":"o1","title":"Refund","status":"void","amountUsd":-5},)"
      R"({"id":"o2","title":"T","status":"s","amountUsd":-2147483648},)"
      R"({"id":"o3","title":"U","status":"s","amountUsd":3}],"invoices":[]})";

  CommandRun run = run_with({"http://api", "s"}, answer(200, body));

  ASSERT_TRUE(run.result) << run.result.error().message;
  EXPECT_EQ(run.output,
            "seller=N\nverified=false\nresponse_sla_minutes=-30\nactive_sessions=0\nquotes=0\n"
            "orders=3\ninvoices=0\n"
            "order o1 [void] $-5 Refund\n"
            "order o2 [s] $-2147483648 T\n");
}

TEST(OverviewCommand, EachFailedStepGivesItsMessageOverItsCauseAndPrintsNothing) {
  std::vector<RequestFailure> failures = common_request_failures();
  // A reply without the seller object fails at decoding, with the decoder's messages, including
  // line and column, as causes.
  failures.push_back({"reply without the seller",
                      answer(200, R"({"sessions":[],"quotes":[],"orders":[],"invoices":[]})"),
                      FailedStep::kPayload, [](const std::string&) {
                        return std::vector<std::string>{
                            "error decoding response body",
                            "missing field `seller` at line 1 column 53"};
                      }});
  const StepMessages messages{"seller overview request failed", "seller overview was rejected",
                              "seller overview payload was invalid"};

  expect_failures_reported(failures, messages, "http://api/crm/seller/s1", [](HttpClient& client) {
    return run_overview(client, Overview{"http://api/", "s1"});
  });
}

}  // namespace
}  // namespace console
