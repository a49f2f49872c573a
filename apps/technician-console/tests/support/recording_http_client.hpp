// An in-memory HTTP client for handler tests: it records every request and answers from a
// script, and the failures of each step of a request, as a table shared by the subcommands.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console_test {

// Answers requests in order from its script; the url of a scripted reply is set to the request's,
// as the real client does. A request beyond the script fails the test and gets a send error.
class RecordingHttpClient : public console::HttpClient {
 public:
  explicit RecordingHttpClient(std::vector<console::Result<console::HttpReply>> script = {});

  console::Result<console::HttpReply> send(const console::HttpRequest& request) override;

  std::vector<console::HttpRequest> requests;

 private:
  std::deque<console::Result<console::HttpReply>> script_;
};

// A reply with `status` whose body arrived whole.
console::Result<console::HttpReply> answer(long status, std::string body);
// A reply with `status` whose body could not be read.
console::Result<console::HttpReply> answer_with_body_error(long status, console::Error error);
// No reply at all.
console::Result<console::HttpReply> send_failure(console::Error error);

// Which of a subcommand's three messages a failure of its request is reported under.
enum class FailedStep { kSend, kStatus, kPayload };

// One way a request can fail: the scripted answer, the step it is reported at, and the causes
// expected under the subcommand's message for a request to `url`.
struct RequestFailure {
  const char* name;
  console::Result<console::HttpReply> answer;
  FailedStep step;
  std::function<std::vector<std::string>(const std::string& url)> causes;
};

// The failures every subcommand's request shares: send errors, statuses 401, 404 and 500 (with
// bodies that must not be read), a body that did not arrive, an empty body and one that is not
// JSON.
std::vector<RequestFailure> common_request_failures();

// The message of `step` among a subcommand's three.
struct StepMessages {
  std::string send_failed;
  std::string rejected;
  std::string payload_invalid;

  const std::string& at(FailedStep step) const;
};

// For each failure: runs `run` with a client scripted with it and checks that exactly one request
// went to `url`, that the error is the step's message over the failure's causes, and that nothing
// was printed.
using CommandCall = std::function<console::Result<void>(console::HttpClient&)>;
void expect_failures_reported(const std::vector<RequestFailure>& failures,
                              const StepMessages& messages, const std::string& url,
                              const CommandCall& run);

}  // namespace console_test
