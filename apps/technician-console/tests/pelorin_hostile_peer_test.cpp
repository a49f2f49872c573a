// Runs of the built `pelorin` binary against peers that try to make it repeat a request, forge
// lines on standard error, exhaust it with a reply head or make it show a proxy's password: a
// fake relay that records what arrives, and proxy settings that carry a password.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/binary_run.hpp"
#include "support/fake_http_server.hpp"

namespace {

using console_test::ProcessRun;
using console_test::run_pelorin;

constexpr const char* kSessionReply =
    R"({"session_id":"s1","technician_id":"t","device_id":"d","participants":[],"transfers":[]})";
constexpr const char* kNoSessionsReply = R"({"sessions":[]})";

class PelorinAgainstHostilePeer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(relay_.start()); }

  // A join (a POST) or a session list (a GET), with the line the console prints for the
  // reply it was given.
  struct Command {
    const char* name;
    std::vector<std::string> args;
    const char* reply;
    const char* printed;
  };
  std::vector<Command> post_and_get() const {
    return {{"POST",
             {"join", "--relay", relay_.base_url(), "--session-id", "s1", "--participant-id", "p1",
              "--token", "tok"},
             kSessionReply,
             "session=s1 participants=0\n"},
            {"GET",
             {"sessions", "--relay", relay_.base_url()},
             kNoSessionsReply,
             "no relay sessions\n"}};
  }

  console_test::FakeHttpServer relay_;
};

TEST_F(PelorinAgainstHostilePeer, BlankLocationMakesTheRedirectReplyFinal) {
  for (const Command& command : post_and_get()) {
    for (int status : {302, 307}) {
      for (const char* location : {"", " \t "}) {
        SCOPED_TRACE(std::string(command.name) + " " + std::to_string(status) + " '" + location +
                     "'");
        const std::size_t before = relay_.requests().size();
        relay_.add_response(console_test::reply(
            status, command.reply, {{"Content-Type", "application/json"}, {"Location", location}}));

        const ProcessRun run = run_pelorin(command.args);

        EXPECT_EQ(relay_.requests().size(), before + 1);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, command.printed);
      }
    }
  }
}

TEST_F(PelorinAgainstHostilePeer, OfTwoLocationsTheFirstIsFollowed) {
  for (const Command& command : post_and_get()) {
    for (int status : {302, 307}) {
      SCOPED_TRACE(std::string(command.name) + " " + std::to_string(status));
      const std::size_t before = relay_.requests().size();
      relay_.add_response(
          console_test::reply(status, "", {{"Location", "/first"}, {"Location", "/second"}}));
      relay_.add_response(console_test::json_reply(200, command.reply));

      const ProcessRun run = run_pelorin(command.args);

      const std::vector<console_test::RecordedRequest> requests = relay_.requests();
      ASSERT_EQ(requests.size(), before + 2);
      EXPECT_EQ(requests.back().target, "/first");
      EXPECT_EQ(run.out, command.printed) << run.err;
    }
  }
}

TEST_F(PelorinAgainstHostilePeer, AFieldThatStartsLikeAStatusLineLetsNoLaterLocationCount) {
  for (const Command& command : post_and_get()) {
    for (int status : {302, 307}) {
      for (const std::string first : {"", "/first"}) {
        SCOPED_TRACE(std::string(command.name) + " " + std::to_string(status) + " '" + first + "'");
        const std::size_t before = relay_.requests().size();
        relay_.add_response(console_test::reply(status, command.reply,
                                                {{"Content-Type", "application/json"},
                                                 {"Location", first},
                                                 {"HTTP/1.1", "307"},
                                                 {"Location", "/second"}}));
        if (!first.empty()) relay_.add_response(console_test::json_reply(200, command.reply));

        const ProcessRun run = run_pelorin(command.args);

        const std::vector<console_test::RecordedRequest> requests = relay_.requests();
        ASSERT_EQ(requests.size(), before + (first.empty() ? 1 : 2)) << run.err;
        if (!first.empty()) {
          EXPECT_EQ(requests.back().target, first);
        }
        EXPECT_EQ(run.out, command.printed) << run.err;
      }
    }
  }
}

TEST_F(PelorinAgainstHostilePeer, TerminalControlsInAReplyThatFailsToDecodeArePrintedEscaped) {
  const struct {
    std::string body;
    std::string cause;
  } cases[] = {
      {R"({"sessions":"ZQ\u009b2JZQ"})",
       R"(invalid type: string "ZQ\u009b2JZQ", expected a sequence at line 1 column 26)"},
      {"{\"sessions\":\"\xc2\x9b"
       "2J\xc2\x85\x7f\"}",
       R"(invalid type: string "\u009b2J\u0085\u{7f}", expected a sequence at line 1 column 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    relay_.add_response(console_test::json_reply(200, c.body));

    const ProcessRun run = run_pelorin({"sessions", "--relay", relay_.base_url()});

    EXPECT_EQ(run.err,
              "Error: relay sessions payload was invalid\n\nCaused by:\n"
              "    0: error decoding response body\n    1: " +
                  c.cause + "\n");
  }
}

TEST_F(PelorinAgainstHostilePeer, BytesThatAreNotUtf8InAMessageArePrintedAsHex) {
  relay_.add_response(console_test::json_reply(200, R"({"signals":[],"next_sequence":1})"));

  const ProcessRun run =
      run_pelorin({"poll-signals", "--relay", relay_.base_url(), "--session-id", "s1",
                   "--participant-id", "p1", "--save-dir", "/proc/self/\x9b[2J\nCaused by:"});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "Error: failed to create save directory /proc/self/\\x9b[2J\n"
            "       Caused by:\n\nCaused by:\n    No such file or directory (os error 2)\n");
}

TEST_F(PelorinAgainstHostilePeer, AnOverLongHeaderLineIsReportedAsATooLargeReplyHead) {
  relay_.add_response(console_test::reply(200, kNoSessionsReply,
                                          {{"X-Filler", std::string(std::size_t{8} << 20, 'a')}}));

  const ProcessRun run = run_pelorin({"sessions", "--relay", relay_.base_url()});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Error: relay sessions request failed\n\nCaused by:\n"
            "    0: error sending request for url (" +
                relay_.base_url() + "/sessions)\n    1: reply head is too large\n");
}

TEST_F(PelorinAgainstHostilePeer, AProxyPasswordNeverReachesTheReport) {
  const struct {
    const char* proxy;
    const char* cause;
  } cases[] = {
      {"socks6://user:s3cret@127.0.0.1:1",
       "Unsupported proxy scheme for 'socks6://user:***@127.0.0.1:1'"},
      {"http://user:s3cret@127.0.0.1:99999",
       "Unsupported proxy syntax in 'http://user:***@127.0.0.1:99999'"},
      {"http://user:s3/cret@[::1", "Unsupported proxy syntax in 'http://user:***@[::1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxy);
    console_test::RunSettings settings;
    settings.environment = {std::string("http_proxy=") + c.proxy, "NO_PROXY=", "no_proxy="};

    const ProcessRun run =
        console_test::run_pelorin({"sessions", "--relay", relay_.base_url()}, settings);

    EXPECT_EQ(run.err,
              "Error: relay sessions request failed\n\nCaused by:\n"
              "    0: error sending request for url (" +
                  relay_.base_url() + "/sessions)\n    1: " + c.cause + "\n");
    EXPECT_EQ(run.err.find("s3"), std::string::npos);
  }
  EXPECT_TRUE(relay_.requests().empty());
}

TEST_F(PelorinAgainstHostilePeer, APasswordInALongProxyUrlThatTheLibraryCutsShortIsHiddenToo) {
  const std::string host(300, 'h');
  for (const std::string& proxy :
       {"socks6://user:s3cret@" + host + ":1", "socks6://user:s3" + host + "@h:1"}) {
    SCOPED_TRACE(proxy);
    console_test::RunSettings settings;
    settings.environment = {"all_proxy=" + proxy, "NO_PROXY=", "no_proxy="};

    const ProcessRun run =
        console_test::run_pelorin({"sessions", "--relay", relay_.base_url()}, settings);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("    1: Unsupported proxy scheme for 'socks6://user:***"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("s3"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(relay_.requests().empty());
}

}  // namespace
