// The built `pelorin` binary against the real relay binary: ids that are not plain ASCII words
// reach exactly their own signals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <test_support/grant_minting.hpp>

#include "http/curl_http_client.hpp"
#include "support/binary_run.hpp"
#include "support/relay_binary.hpp"
#include "support/scratch_files.hpp"

namespace {

using console_test::ProcessRun;
using console_test::run_pelorin;

constexpr const char* kSecret = "console-relay-secret";
constexpr const char* kSession = "sé";
constexpr const char* kSender = "dispatcher";

class PelorinAgainstRealRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.start(kSecret));
    auto client = console::make_curl_http_client(console::HttpLimits{});
    ASSERT_TRUE(client);
    auto created = console::http_post_json(
        **client, relay_.base_url() + "/sessions",
        std::string(R"({"session_id":")") + kSession + R"(","technician_id":"t","device_id":"d"})");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 200);
  }

  // Posts a signal of `kind` from the sender to `recipient` through the console.
  void send_to(const std::string& recipient, const std::string& kind) {
    const ProcessRun run = run_pelorin(
        {"send-signal", "--relay", relay_.base_url(), "--session-id", kSession, "--participant-id",
         kSender, "--kind", kind, "--payload", "{}", "--to-participant-id=" + recipient, "--token",
         test_support::grant_token(kSecret, kSession, kSender, "technician", "signal")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
  }

  // The "kind=" of every signal line that a poll as `participant` prints.
  std::vector<std::string> kinds_polled_by(const std::string& participant) {
    const ProcessRun run =
        run_pelorin({"poll-signals", "--relay", relay_.base_url(), "--session-id", kSession,
                     "--participant-id", participant, "--save-dir", scratch_.path().string()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> kinds;
    for (std::size_t at = run.out.find(" kind="); at != std::string::npos;
         at = run.out.find(" kind=", at + 1)) {
      kinds.push_back(run.out.substr(at + 6, run.out.find(' ', at + 6) - at - 6));
    }
    return kinds;
  }

  console_test::RelayBinary relay_;
  const console_test::ScratchDirectory scratch_;
};

TEST_F(PelorinAgainstRealRelay, EachParticipantReceivesExactlyTheSignalsAddressedToIt) {
  send_to("josé", "for-jose");
  send_to("a+b", "for-a-plus-b");
  send_to("a b", "for-a-blank-b");
  send_to("50%", "for-fifty-percent");

  EXPECT_EQ(kinds_polled_by("josé"), std::vector<std::string>{"for-jose"});
  EXPECT_EQ(kinds_polled_by("a+b"), std::vector<std::string>{"for-a-plus-b"});
  EXPECT_EQ(kinds_polled_by("50%"), std::vector<std::string>{"for-fifty-percent"});
  // The relay never decodes, so a blank id, sent as %20, matches nobody: "a b" receives
  // nothing, and above all not what is addressed to "a+b".
  EXPECT_EQ(kinds_polled_by("a b"), std::vector<std::string>{});
  EXPECT_EQ(kinds_polled_by(kSender).size(), 4u);
}

}  // namespace
