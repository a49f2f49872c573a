// An in-memory HTTP client for handler tests, and the failures of each step of a request.
#include "support/recording_http_client.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "error_report.hpp"
#include "support/command_run.hpp"

namespace console_test {

using console::Error;
using console::HttpReply;
using console::make_error;
using console::Result;

// The script is moved into a deque so that send can take answers from the front in order.
RecordingHttpClient::RecordingHttpClient(std::vector<Result<HttpReply>> script)
    : script_(script.begin(), script.end()) {}

Result<HttpReply> RecordingHttpClient::send(const console::HttpRequest& request) {
  // The request is recorded before the script is checked, so a request beyond the script still
  // appears in `requests`.
  requests.push_back(request);
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected request to " << request.url;
    return tl::unexpected(make_error("no scripted answer"));
  }
  Result<HttpReply> next = std::move(script_.front());
  script_.pop_front();
  // Only a successful reply gets the request's url; a scripted send failure passes through
  // unchanged.
  if (next) next->url = request.url;
  return next;
}

Result<HttpReply> answer(long status, std::string body) {
  return HttpReply{{}, status, std::move(body)};
}

// The status is present, but the body slot holds `error` in place of text.
Result<HttpReply> answer_with_body_error(long status, Error error) {
  return HttpReply{{}, status, tl::unexpected(std::move(error))};
}

Result<HttpReply> send_failure(Error error) { return tl::unexpected(std::move(error)); }

// Statuses 401 and 404 carry the `unread` body error, so a handler that read the body before
// checking the status would report different causes and fail the comparison. Status 500 comes with
// the parseable body "[]" and must still be refused. The "x" url in the connection-refused row is
// fixed text, while the status rows build their causes from the url passed in.
std::vector<RequestFailure> common_request_failures() {
  const Error unread = make_error("body must not be read");
  return {
      {"connection refused",
       send_failure(make_error("error sending request for url (http://x/)",
                               {"client error (Connect)", "Connection refused (os error 111)"})),
       FailedStep::kSend,
       [](const std::string&) {
         return std::vector<std::string>{"error sending request for url (http://x/)",
                                         "client error (Connect)",
                                         "Connection refused (os error 111)"};
       }},
      {"unusable url", send_failure(make_error("builder error")), FailedStep::kSend,
       [](const std::string&) { return std::vector<std::string>{"builder error"}; }},
      {"status 401", answer_with_body_error(401, unread), FailedStep::kStatus,
       [](const std::string& url) {
         return std::vector<std::string>{"HTTP status client error (401 Unauthorized) for url (" +
                                         url + ")"};
       }},
      {"status 404", answer_with_body_error(404, unread), FailedStep::kStatus,
       [](const std::string& url) {
         return std::vector<std::string>{"HTTP status client error (404 Not Found) for url (" +
                                         url + ")"};
       }},
      {"status 500 with a record body", answer(500, "[]"), FailedStep::kStatus,
       [](const std::string& url) {
         return std::vector<std::string>{
             "HTTP status server error (500 Internal Server Error) for url (" + url + ")"};
       }},
      {"body timed out",
       answer_with_body_error(200,
                              make_error("error decoding response body", {"operation timed out"})),
       FailedStep::kPayload,
       [](const std::string&) {
         return std::vector<std::string>{"error decoding response body", "operation timed out"};
       }},
      {"empty body", answer(200, ""), FailedStep::kPayload,
       [](const std::string&) {
         // An empty body stops at column 0; the single "[" of the next row stops at column 1.
         return std::vector<std::string>{"error decoding response body",
                                         "EOF while parsing a value at line 1 column 0"};
       }},
      {"truncated body", answer(200, "["), FailedStep::kPayload,
       [](const std::string&) {
         return std::vector<std::string>{"error decoding response body",
                                         "EOF while parsing a list at line 1 column 1"};
       }},
  };
}

// kPayload leaves the switch and reaches the final return, so any value outside the cases also
// maps to payload_invalid.
const std::string& StepMessages::at(FailedStep step) const {
  switch (step) {
    case FailedStep::kSend:
      return send_failed;
    case FailedStep::kStatus:
      return rejected;
    case FailedStep::kPayload:
      break;
  }
  return payload_invalid;
}

void expect_failures_reported(const std::vector<RequestFailure>& failures,
                              const StepMessages& messages, const std::string& url,
                              const CommandCall& run) {
  for (const RequestFailure& failure : failures) {
    SCOPED_TRACE(failure.name);
    const CommandRun ran = run_scripted(failure.answer, run);

    // Exactly one request is required, so a retry or an extra call fails the case.
    ASSERT_EQ(ran.requests.size(), 1u);
    EXPECT_EQ(ran.requests[0].url, url);
    ASSERT_FALSE(ran.result);
    // Both sides go through format_error_report, so the message and its causes are compared as
    // report text.
    EXPECT_EQ(
        console::format_error_report(ran.result.error()),
        console::format_error_report(make_error(messages.at(failure.step), failure.causes(url))));
    // A failed command must print nothing on standard output.
    EXPECT_EQ(ran.output, "");
  }
}

}  // namespace console_test
