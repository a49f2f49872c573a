// Runs of the built `pelorin` binary against a fake relay: exit statuses and what each stream gets.
#include <gtest/gtest.h>

#include <string>

#include "support/binary_run.hpp"
#include "support/fake_http_server.hpp"

namespace {

using console_test::ProcessRun;
using console_test::run_pelorin;

// Each test gets a newly started fake relay; the refused-connection test stops it on purpose.
class PelorinRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(relay_.start()); }

  console_test::FakeHttpServer relay_;
};

TEST_F(PelorinRun, SuccessPrintsResultLinesOnlyAndExitsWithZero) {
  relay_.add_response(console_test::json_reply(
      200, R"({"session_id":"s1","technician_id":"t","device_id":"d","participants":[)"
           R"({"participant_id":"p1","role":"technician","status":"connected"}],"transfers":[]})"));

  // The relay URL ends in "/", yet the target is "/sessions/s1/join", so the extra slash is not
  // doubled.
  const ProcessRun run = run_pelorin({"join", "--relay", relay_.base_url() + "/", "--session-id",
                                      "s1", "--participant-id", "p1", "--token", "tok"});

  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "session=s1 participants=1\n");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(relay_.requests().size(), 1u);
  EXPECT_EQ(relay_.requests()[0].target, "/sessions/s1/join");
  // The console adds role "technician" to the join body next to the participant id and token.
  EXPECT_EQ(relay_.requests()[0].body,
            R"({"participant_id":"p1","role":"technician","token":"tok"})");
}

// An HTTP 404 gives exit status 1, nothing on stdout, and the report naming the URL on stderr.
TEST_F(PelorinRun, RejectionWritesTheErrorReportOnStderrAndExitsWithOne) {
  relay_.add_response(console_test::json_reply(404, R"({"error":"session not found"})"));

  const ProcessRun run = run_pelorin({"join", "--relay", relay_.base_url(), "--session-id", "s1",
                                      "--participant-id", "p1", "--token", "tok"});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Error: relay join request was rejected\n\nCaused by:\n    HTTP status client "
            "error (404 Not Found) for url (" +
                relay_.base_url() + "/sessions/s1/join)\n");
}

// The URL is taken before the server stops, so the run connects to a port that no longer listens.
TEST_F(PelorinRun, RefusedConnectionExitsWithOneAndPrintsNothingOnStdout) {
  const std::string base = relay_.base_url();
  relay_.stop();

  const ProcessRun run = run_pelorin({"sessions", "--relay", base});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  // Only a prefix is checked; causes after "0:" are left unchecked.
  EXPECT_EQ(run.err.rfind("Error: relay sessions request failed\n\nCaused by:\n    0: error "
                          "sending request for url (" +
                              base + "/sessions)\n",
                          0),
            0u)
      << run.err;
}

// true closes the child's stdout; the request is still made once, then printing fails with status
// 101 and a message that is not in the "Error: " report format.
TEST_F(PelorinRun, ClosedStdoutEndsTheRunWithStatus101AfterTheRequest) {
  relay_.add_response(console_test::json_reply(200, R"({"sessions":[]})"));

  const ProcessRun run = run_pelorin({"sessions", "--relay", relay_.base_url()}, true);

  EXPECT_EQ(run.exit_status, 101);
  EXPECT_NE(run.err.find("failed printing to stdout: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Error: "), std::string::npos) << run.err;
  EXPECT_EQ(relay_.requests().size(), 1u);
}

}  // namespace
