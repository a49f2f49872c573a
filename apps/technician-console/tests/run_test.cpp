/*
 * Tests the console's command runner through scripted and recording HTTP clients. Dispatch is
 * checked by letting the first send fail, so each subcommand reveals the request it starts with
 * and the message it wraps the failure in. run_cli is checked to build its client once, hand it to
 * the handler and return the handler's result. A client builder that fails must end the run before
 * any subcommand step, local payload checks included.
 */
#include "run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/command_run.hpp"
#include "support/recording_http_client.hpp"

namespace console {
namespace {

using console_test::CommandRun;
using console_test::RecordingHttpClient;
using console_test::run_capturing;
using console_test::run_scripted;

// Relay base URL; the expected request URLs append paths such as /sessions/s1/join to it.
const char kRunRelay[] = "http://relay";

// Each subcommand, the one request its handler sends first, and the message it puts over a
// failure to send it: proof that the dispatch reached that handler and no other.
struct DispatchCase {
  const char* name;
  CliCommand command;
  HttpMethod method;
  const char* url;
  // Outer message of the error the handler returns, with the send failure kept as its cause.
  const char* send_message;
};

// The poll case sends the participant id and the after sequence as query parameters. The five
// signal shortcuts all post to the signals path and are told apart only by the signal kind named
// in their messages.
std::vector<DispatchCase> dispatch_cases() {
  return {
      {"overview", Overview{"http://api/api", "seller-1"}, HttpMethod::kGet,
       "http://api/api/crm/seller/seller-1", "seller overview request failed"},
      {"sessions", Sessions{kRunRelay}, HttpMethod::kGet, "http://relay/sessions",
       "relay sessions request failed"},
      {"join", Join{kRunRelay, "s1", "p1", "technician", "t"}, HttpMethod::kPost,
       "http://relay/sessions/s1/join", "relay join request failed"},
      {"leave", Leave{kRunRelay, "s1", "p1", "technician", "t"}, HttpMethod::kPost,
       "http://relay/sessions/s1/leave", "relay leave request failed"},
      {"request-transfer", RequestTransfer{kRunRelay, "s1", "p1", "technician", "t", "f", "up", 1},
       HttpMethod::kPost, "http://relay/sessions/s1/transfers", "relay transfer request failed"},
      {"send-signal", SendSignal{kRunRelay, "s1", "p1", "note", "{}", std::nullopt, "t"},
       HttpMethod::kPost, "http://relay/sessions/s1/signals", "relay signal request failed"},
      {"poll-signals", PollSignals{kRunRelay, "s1", "p1", 7, std::nullopt}, HttpMethod::kGet,
       "http://relay/sessions/s1/signals?participant_id=p1&after=7", "relay signal poll failed"},
      {"request-frame", RequestFrame{kRunRelay, "s1", "p1", "p2", "t"}, HttpMethod::kPost,
       "http://relay/sessions/s1/signals", "failed to send signal capture.request"},
      {"mouse-move", MouseMove{kRunRelay, "s1", "p1", "p2", 1, 2, "t"}, HttpMethod::kPost,
       "http://relay/sessions/s1/signals", "failed to send signal control.mouse_move"},
      {"mouse-click", MouseClick{kRunRelay, "s1", "p1", "p2", "left", "t"}, HttpMethod::kPost,
       "http://relay/sessions/s1/signals", "failed to send signal control.mouse_click"},
      {"key-text", KeyText{kRunRelay, "s1", "p1", "p2", "abc", "t"}, HttpMethod::kPost,
       "http://relay/sessions/s1/signals", "failed to send signal control.key_text"},
      {"key-press", KeyPress{kRunRelay, "s1", "p1", "p2", "Enter", "t"}, HttpMethod::kPost,
       "http://relay/sessions/s1/signals", "failed to send signal control.key_press"},
  };
}

TEST(Run, DispatchRunsExactlyTheChosenSubcommandsHandler) {
  for (const DispatchCase& c : dispatch_cases()) {
    SCOPED_TRACE(c.name);
    // The scripted client fails the send with builder error. Exactly one recorded request shows
    // the handler stopped at its first failure; the returned error must keep builder error as its
    // cause, and nothing may be printed.
    const CommandRun run =
        run_scripted(console_test::send_failure(make_error("builder error")),
                     [&](HttpClient& client) { return dispatch_command(client, c.command); });

    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].method, c.method);
    EXPECT_EQ(run.requests[0].url, c.url);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error(), make_error(c.send_message, {"builder error"}));
    EXPECT_EQ(run.output, "");
  }
}

// Hands the run a client that the test keeps, so its requests can be looked at afterwards.
class ForwardingClient : public HttpClient {
 public:
  explicit ForwardingClient(HttpClient& target) : target_(target) {}
  // Passes each request on unchanged and returns the target's reply.
  Result<HttpReply> send(const HttpRequest& request) override { return target_.send(request); }

 private:
  // Held by reference, so the test's client must outlive this wrapper; the run owns only the
  // wrapper.
  HttpClient& target_;
};

TEST(Run, BuildsOneClientAndReturnsTheHandlersResult) {
  RecordingHttpClient client({console_test::answer(200, R"({"sessions":[]})")});
  // Counts builder calls to show that the run builds its client exactly once.
  int builds = 0;
  const CommandRun run = run_capturing([&] {
    return run_cli(Cli{Sessions{kRunRelay}}, [&]() -> Result<std::unique_ptr<HttpClient>> {
      ++builds;
      return std::make_unique<ForwardingClient>(client);
    });
  });

  EXPECT_TRUE(run.result);
  EXPECT_EQ(builds, 1);
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].url, "http://relay/sessions");
  // An empty sessions reply makes the handler print this single line.
  EXPECT_EQ(run.output, "no relay sessions\n");
}

TEST(Run, ClientThatCannotBeBuiltStopsTheRunBeforeAnyStepOfTheSubcommand) {
  const std::filesystem::path save_dir =
      std::filesystem::temp_directory_path() / "pelorin-run-test-never-created";
  // Removed first, so its absence at the end shows that no run created it.
  std::filesystem::remove_all(save_dir);
  // Two of these would fail before sending on their own: an @-prefixed path that does not exist,
  // and a payload that is not JSON. Each must still report the builder's error, which shows the
  // client is built first.
  const CliCommand commands[] = {
      Sessions{kRunRelay},
      SendSignal{kRunRelay, "s1", "p1", "note", "@/nonexistent/payload.json", std::nullopt, "t"},
      SendSignal{kRunRelay, "s1", "p1", "note", "not json", std::nullopt, "t"},
      PollSignals{kRunRelay, "s1", "p1", 0, save_dir},
  };
  for (const CliCommand& command : commands) {
    // The variant index identifies the failing command in the trace.
    SCOPED_TRACE(command.index());
    const CommandRun run = run_capturing([&] {
      return run_cli(Cli{command}, []() -> Result<std::unique_ptr<HttpClient>> {
        return tl::unexpected(make_error("no TLS backend", {"library not initialised"}));
      });
    });

    ASSERT_FALSE(run.result);
    // The builder's error is wrapped under a new message, with its own message and its cause kept
    // in order as the causes.
    EXPECT_EQ(run.result.error(), make_error("failed to build pelorin HTTP client",
                                             {"no TLS backend", "library not initialised"}));
    EXPECT_EQ(run.output, "");
  }
  EXPECT_FALSE(std::filesystem::exists(save_dir));
}

}  // namespace
}  // namespace console
