#include "callbacks/callback_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <test_support/scoped_environment.hpp>

#include "callbacks/callback_config.hpp"
#include "callbacks/callbacks.hpp"
#include "support/fake_platform.hpp"
#include "support/stalling_reply_server.hpp"

namespace relay {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTestLimit{10000};
// Ample for every reply body that arrives at all; one that stalls is waited for this long.
constexpr milliseconds kTestDrainGrace{2000};
// For the replies whose body stalls on purpose.
constexpr milliseconds kShortDrainGrace{100};
const std::string kBody = R"({"participantId":"p1","role":"technician"})";

class CallbackClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform_.start());
    auto built = build_callback_client(kTestLimit, kTestDrainGrace);
    ASSERT_TRUE(built) << built.error();
    client_ = *built;
  }

  std::string url(const std::string& path) const { return platform_.base_url() + path; }

  // A post whose secret is meant for the platform's origin.
  tl::expected<void, std::string> post(const std::string& target, std::string_view secret,
                                       const std::string& body) {
    return client_->post_json(target, secret, body, platform_.base_url());
  }

  // Proves that nothing earlier reached the platform: a good post afterwards must be the first
  // request, on the first connection (connections are accepted in arrival order).
  void expect_nothing_sent_before_next_post() {
    ASSERT_TRUE(post(url("/after"), "s", kBody));
    const auto requests = platform_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/after");
    EXPECT_EQ(platform_.accepted_connections(), 1u);
  }

  FakePlatform platform_;
  std::shared_ptr<CallbackClient> client_;
};

TEST_F(CallbackClientTest, PostsTheBodyWithSecretJsonTypeAndAcceptButNoUserAgent) {
  ASSERT_TRUE(post(url("/api/remote/sessions/s1/participants/connect"), "s3cret", kBody));
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/remote/sessions/s1/participants/connect");
  EXPECT_EQ(request.body, kBody);
  EXPECT_EQ(request.header("x-relay-secret"), "s3cret");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("accept"), "*/*");
  EXPECT_EQ(request.header("user-agent"), std::nullopt);
  EXPECT_EQ(request.header("expect"), std::nullopt);
}

TEST_F(CallbackClientTest, SendsTheSecretHeaderEvenWhenItsValueIsEmptyOrBlank) {
  struct Case {
    std::string secret;
    std::string received;  // blanks around a header value are not part of it
  };
  const Case cases[] = {
      {"", ""}, {"  ", ""}, {"a\tb", "a\tb"}, {"caf\xC3\xA9", "caf\xC3\xA9"}, {"a b", "a b"}};
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("secret [" + c.secret + "]");
    ASSERT_TRUE(post(url("/secret"), c.secret, kBody));
    ASSERT_TRUE(platform_.wait_for_requests(++sent, kTestLimit));
    EXPECT_EQ(platform_.requests().back().header("x-relay-secret"), c.received);
  }
}

TEST_F(CallbackClientTest, FinalStatusDecidesSuccessAndNamesTheErrorStatus) {
  struct Case {
    unsigned status;
    std::string error;  // empty: success
  };
  const std::string target = url("/status");
  const Case cases[] = {
      {200, ""},
      {201, ""},
      {204, ""},
      {304, ""},
      {399, ""},
      {400, "HTTP status client error (400 Bad Request) for url (" + target + ")"},
      {404, "HTTP status client error (404 Not Found) for url (" + target + ")"},
      {470, "HTTP status client error (470) for url (" + target + ")"},
      {499, "HTTP status client error (499) for url (" + target + ")"},
      {500, "HTTP status server error (500 Internal Server Error) for url (" + target + ")"},
      {503, "HTTP status server error (503 Service Unavailable) for url (" + target + ")"},
      {599, "HTTP status server error (599) for url (" + target + ")"},
      {600, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    platform_.set_response(respond_status(c.status));
    const auto posted = post(target, "s", kBody);
    if (c.error.empty()) {
      EXPECT_TRUE(posted) << posted.error();
    } else {
      ASSERT_FALSE(posted);
      EXPECT_EQ(posted.error(), c.error);
    }
  }
}

TEST_F(CallbackClientTest, FollowsARedirectAndJudgesTheFinalReply) {
  platform_.set_response("/start", redirect_to("/moved"));
  ASSERT_TRUE(post(url("/start"), "s", kBody));
  auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/moved");

  platform_.set_response("/moved", respond_status(404));
  const auto posted = post(url("/start"), "s", kBody);
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error(),
            "HTTP status client error (404 Not Found) for url (" + url("/moved") + ")");
}

// Where the secret, the method and the body go on each redirect status, to the same origin and
// to another one: "localhost" names this machine under another host, on a second port.
TEST_F(CallbackClientTest, RedirectsCarryTheSecretOnlyToTheBasesOrigin) {
  const test_support::ScopedEnvironment local_only{test_support::local_traffic_only()};
  FakePlatform other;
  ASSERT_TRUE(other.start());
  const std::string other_base = "http://localhost:" + std::to_string(other.port());
  const std::string same_base_other_case = "HTTP://127.0.0.1:" + std::to_string(platform_.port());
  struct Case {
    unsigned status;
    std::string location;
    bool lands_on_other;
    bool secret_expected;
    bool keeps_post;
  };
  const Case cases[] = {
      {302, "/landing", false, true, false},
      {302, other_base + "/landing", true, false, false},
      {307, "/landing", false, true, true},
      {307, other_base + "/landing", true, false, true},
      {307, same_base_other_case + "/landing", false, true, true},
      {301, other_base + "/landing", true, false, false},
      {303, "/landing", false, true, false},
      {308, other_base + "/landing", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " to " + c.location);
    platform_.set_response("/hop", FakeResponse{c.status, c.location, {}, {}});
    const std::size_t here_before = platform_.requests().size();
    const std::size_t there_before = other.requests().size();
    ASSERT_TRUE(post(url("/hop"), "s3cret", kBody));

    const auto here = platform_.requests();
    const auto there = other.requests();
    ASSERT_EQ(here.size(), here_before + (c.lands_on_other ? 1 : 2));
    ASSERT_EQ(there.size(), there_before + (c.lands_on_other ? 1 : 0));
    const RecordedRequest& first = here[here_before];
    EXPECT_EQ(first.target, "/hop");
    EXPECT_EQ(first.header("x-relay-secret"), "s3cret");
    const RecordedRequest& landing = c.lands_on_other ? there.back() : here.back();
    EXPECT_EQ(landing.target, "/landing");
    EXPECT_EQ(landing.header("x-relay-secret"),
              c.secret_expected ? std::optional<std::string>("s3cret") : std::nullopt);
    EXPECT_EQ(landing.method, c.keeps_post ? "POST" : "GET");
    EXPECT_EQ(landing.body, c.keeps_post ? kBody : "");
    EXPECT_EQ(landing.header("content-type"),
              c.keeps_post ? std::optional<std::string>("application/json") : std::nullopt);
    EXPECT_EQ(landing.header("accept"), "*/*");
  }
}

TEST_F(CallbackClientTest, ASecretBaseOnAnotherOriginGetsNoHopTheSecret) {
  const auto posted = client_->post_json(url("/x"), "s3cret", kBody, "http://localhost:1/api");
  ASSERT_TRUE(posted) << posted.error();
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("x-relay-secret"), std::nullopt);
}

TEST_F(CallbackClientTest, StopsAfterTenRedirectsAndRefusesOtherSchemes) {
  platform_.set_response("/loop", redirect_to("/loop"));
  const auto looped = post(url("/loop"), "s", kBody);
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error(),
            "Number of redirects hit maximum amount: Maximum (10) redirects followed");
  EXPECT_EQ(platform_.requests().size(), 11u);

  platform_.set_response("/away", redirect_to("ftp://127.0.0.1/x"));
  const auto refused = post(url("/away"), "s", kBody);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Unsupported protocol: redirect to a ftp url refused");
  EXPECT_EQ(platform_.requests().size(), 12u);
}

// Three hops of 400 ms each fit a 1 s limit per hop but not in all.
TEST(CallbackClientRealTime, TheTimeLimitCoversTheWholeRedirectChain) {
  FakePlatform platform;
  ASSERT_TRUE(platform.start());
  const milliseconds hop_delay(400);
  platform.set_response("/one", FakeResponse{307, "/two", {}, hop_delay});
  platform.set_response("/two", FakeResponse{307, "/three", {}, hop_delay});
  platform.set_response("/three", FakeResponse{200, {}, {}, hop_delay});
  auto client = build_callback_client(milliseconds(1000), kTestDrainGrace);
  ASSERT_TRUE(client) << client.error();
  const auto posted =
      (*client)->post_json(platform.base_url() + "/one", "s", kBody, platform.base_url());
  ASSERT_FALSE(posted);
  EXPECT_TRUE(posted.error().starts_with("Timeout was reached")) << posted.error();
  EXPECT_EQ(platform.requests().size(), 3u);
}

TEST_F(CallbackClientTest, ReusesOneConnectionAcrossPostsWhateverTheReply) {
  platform_.set_response("/second", respond_status(404));
  platform_.set_response("/third", FakeResponse{200, {}, std::string(100000, 'x'), {}});
  ASSERT_TRUE(post(url("/first"), "s", kBody));
  ASSERT_FALSE(post(url("/second"), "s", kBody));
  ASSERT_TRUE(post(url("/third"), "s", kBody));
  ASSERT_TRUE(post(url("/fourth"), "s", kBody));
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(platform_.accepted_connections(), 1u);
  for (const RecordedRequest& request : requests) EXPECT_EQ(request.connection, 1u);
}

TEST_F(CallbackClientTest, ResetsRequestOptionsBetweenPosts) {
  ASSERT_TRUE(post(url("/one"), "first", R"({"a":1})"));
  ASSERT_TRUE(post(url("/two"), "", "{}"));
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/two");
  EXPECT_EQ(requests[1].body, "{}");
  EXPECT_EQ(requests[1].header("x-relay-secret"), "");
}

TEST_F(CallbackClientTest, UnusableSecretOrUrlFailsBeforeAnythingIsSent) {
  struct Case {
    std::string url;  // appended to the platform's base unless it starts with '!'
    std::string secret;
    std::string error_start;
  };
  const Case cases[] = {
      {"/x", "line\nfeed", "invalid x-relay-secret header value"},
      {"/x", "carriage\rreturn", "invalid x-relay-secret header value"},
      {"/x", std::string("nul\0byte", 8), "invalid x-relay-secret header value"},
      {"/x", "bell\x07", "invalid x-relay-secret header value"},
      {"/x", "delete\x7F", "invalid x-relay-secret header value"},
      {"!", "s", "invalid url (): "},
      {"!/remote/sessions/s1/recordings/start", "s",
       "invalid url (/remote/sessions/s1/recordings/start): "},
      {"!127.0.0.1/x", "s", "invalid url (127.0.0.1/x): "},
      {"/a b", "s", "invalid url ("},
      {std::string("/nul\0byte", 9), "s", "invalid url ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("url [" + c.url + "] secret [" + c.secret + "]");
    const std::string full = c.url.starts_with('!') ? c.url.substr(1) : url(c.url);
    const auto posted = post(full, c.secret, kBody);
    ASSERT_FALSE(posted);
    EXPECT_TRUE(posted.error().starts_with(c.error_start)) << posted.error();
  }
  expect_nothing_sent_before_next_post();
}

TEST_F(CallbackClientTest, RefusesSchemesOtherThanHttp) {
  const std::string address = "127.0.0.1:" + std::to_string(platform_.port());
  for (const std::string& target : {"ftp://" + address + "/x", "telnet://" + address}) {
    SCOPED_TRACE(target);
    const auto posted = post(target, "s", kBody);
    ASSERT_FALSE(posted);
    EXPECT_TRUE(posted.error().starts_with("Unsupported protocol")) << posted.error();
  }
  expect_nothing_sent_before_next_post();
}

TEST(CallbackClientRealTime, TimesOutWhenThePlatformAnswersTooLate) {
  FakePlatform platform;
  ASSERT_TRUE(platform.start());
  platform.set_response(respond_after(milliseconds(20000)));
  auto client = build_callback_client(milliseconds(200), kTestDrainGrace);
  ASSERT_TRUE(client) << client.error();
  const auto posted =
      (*client)->post_json(platform.base_url() + "/slow", "s", kBody, platform.base_url());
  ASSERT_FALSE(posted);
  EXPECT_TRUE(posted.error().starts_with("Timeout was reached")) << posted.error();
  EXPECT_EQ(platform.requests().size(), 1u);
}

TEST(CallbackClient, ReportsTheTransportErrorWhenNothingListens) {
  std::string base;
  {
    FakePlatform closed;
    ASSERT_TRUE(closed.start());
    base = closed.base_url();
  }
  auto client = build_callback_client(kTestLimit, kTestDrainGrace);
  ASSERT_TRUE(client) << client.error();
  const auto posted = (*client)->post_json(base + "/x", "s", kBody, base);
  ASSERT_FALSE(posted);
  EXPECT_TRUE(posted.error().starts_with("Couldn't connect to server")) << posted.error();
}

TEST(CallbackClientRealTime, TheStatusDecidesWhateverBecomesOfTheBodyAfterIt) {
  struct Case {
    const char* why;
    StalledReply reply;
    milliseconds client_limit;
    milliseconds drain_grace;
    std::string error;  // empty: success
  };
  // With a 600 ms limit, a 5 s grace and the head after 300 ms, the time-out strikes while the
  // body is drained; otherwise the short grace ends the drain.
  const milliseconds late(300), limit(600), long_grace(5000);
  const Case cases[] = {
      {"body stalls", {200, milliseconds(0), false}, kTestLimit, kShortDrainGrace, ""},
      {"time-out after a late head", {200, late, false}, limit, long_grace, ""},
      {"reset after the head", {200, milliseconds(0), true}, kTestLimit, kShortDrainGrace, ""},
      {"error status, body stalls",
       {503, milliseconds(0), false},
       kTestLimit,
       kShortDrainGrace,
       "HTTP status server error (503 Service Unavailable) for url ("},
      {"error status, late head, time-out",
       {404, late, false},
       limit,
       long_grace,
       "HTTP status client error (404 Not Found) for url ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    StallingReplyServer server(c.reply);
    auto client = build_callback_client(c.client_limit, c.drain_grace);
    ASSERT_TRUE(client) << client.error();
    const std::string url = server.base_url() + "/stall";
    const auto posted = (*client)->post_json(url, "s", kBody, url);
    EXPECT_EQ(server.heads_sent(), 1u);
    if (c.error.empty()) {
      EXPECT_TRUE(posted) << posted.error();
    } else {
      ASSERT_FALSE(posted);
      EXPECT_EQ(posted.error(), c.error + url + ")");
    }
  }
}

TEST_F(CallbackClientTest, SendsALargeBodyWithoutAskingToContinue) {
  const std::string large = "{\"participantId\":\"" + std::string(2 * 1024 * 1024, 'p') + "\"}";
  const auto posted = post(platform_.base_url() + "/large", "s", large);
  ASSERT_TRUE(posted) << posted.error();
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, large);
  EXPECT_EQ(requests[0].header("expect"), std::nullopt);
}

// The callbacks over the real client: what reaches the wire.
TEST_F(CallbackClientTest, ConsecutiveCallbacksShareOneConnection) {
  const CallbackConfig config{url("/api"), "s3cret", client_};
  notify_participant_change(config, "s1", "p1", "technician", "connect");
  notify_recording_start(config, "s1");
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(platform_.accepted_connections(), 1u);
  EXPECT_EQ(requests[0].connection, requests[1].connection);
}

TEST_F(CallbackClientTest, SendsPercentEscapesInTheUrlAsTheyAre) {
  ASSERT_TRUE(post(url("/api/remote/sessions/a%2Fb/participants/connect"), "s", kBody));
  ASSERT_TRUE(post(url("/api/remote/sessions/s%3F1/recordings/start"), "s", kBody));
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/api/remote/sessions/a%2Fb/participants/connect");
  EXPECT_EQ(requests[1].target, "/api/remote/sessions/s%3F1/recordings/start");
}

}  // namespace
}  // namespace relay
