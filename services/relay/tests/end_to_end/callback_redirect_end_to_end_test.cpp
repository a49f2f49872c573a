// Callbacks through the real relay binary when the platform redirects them or stalls their
// reply bodies.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <test_support/relay_process.hpp>

#include "support/fake_platform.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/http_test_client.hpp"
#include "support/stalling_reply_server.hpp"

namespace relay {
namespace {

using test_support::ListeningRelay;
using test_support::start_listening_relay;
using test_support::with_environment;

// Shared by every test in this file: the grant secret reaches the relay as SESSION_SECRET and
// signs the join grant, and the callback secret is the value each callback must carry in
// x-relay-secret.
constexpr std::string_view kRedirectGrantSecret = "redirect-grant-secret";
constexpr std::string_view kRedirectCallbackSecret = "redirect-callback-secret";
constexpr std::string_view kRedirectSession = "s-redirect";

// The token is spliced into the JSON without escaping, so it must hold no quote or backslash.
std::string redirect_join_body(const std::string& token) {
  return R"({"participant_id":"p1","role":"technician","token":")" + token + R"("})";
}

// A relay whose callbacks go to `api_base`, never through a proxy.
std::optional<ListeningRelay> start_relay_calling(const std::string& api_base) {
  // Both spellings of NO_PROXY are set because tools differ in which case they read, and this
  // keeps callbacks to the local fakes direct.
  auto relay = start_listening_relay(with_environment({
      {"RELAY_API_BASE", api_base},
      {"RELAY_CALLBACK_SECRET", std::string(kRedirectCallbackSecret)},
      {"SESSION_SECRET", std::string(kRedirectGrantSecret)},
      {"NO_PROXY", "127.0.0.1,localhost"},
      {"no_proxy", "127.0.0.1,localhost"},
  }));
  // A start failure is reported without stopping the test, along with the relay's own error text;
  // callers then ASSERT on the empty optional.
  EXPECT_TRUE(relay) << relay.error();
  if (!relay) return std::nullopt;
  return std::move(*relay);
}

// Creates the session and joins its first participant, which makes two callbacks; the reply's
// status.
int create_and_join(std::uint16_t port) {
  // Creation's status is only checked without stopping, so a failed create still goes on to the
  // join, whose status is returned; 0 means no reply came at all.
  const std::string session(kRedirectSession);
  const auto created =
      send_request(port, "POST", "/sessions",
                   R"({"session_id":")" + session + R"(","technician_id":"t","device_id":"d"})");
  EXPECT_TRUE(created && created->status == 200);
  const auto joined = send_request(
      port, "POST", "/sessions/" + session + "/join",
      redirect_join_body(grant_for(kRedirectGrantSecret, session, "p1", "technician")));
  EXPECT_TRUE(joined) << joined.error();
  return joined ? joined->status : 0;
}

// Each case redirects both callbacks once, with 302 or 307, either to the platform's own origin or
// to a second fake on another port.
TEST(CallbackRedirectEndToEnd, TheSecretStaysWithTheApiBasesOrigin) {
  struct Case {
    unsigned status;
    bool to_other_origin;
  };
  for (const Case c : {Case{302, true}, Case{307, true}, Case{302, false}, Case{307, false}}) {
    SCOPED_TRACE(std::to_string(c.status) + (c.to_other_origin ? " to another origin" : ""));
    FakePlatform platform;
    FakePlatform other;
    ASSERT_TRUE(platform.start());
    ASSERT_TRUE(other.start());
    // An empty base makes the Location the bare path "/landing", which resolves against the
    // platform itself; otherwise it names the other fake under "localhost", which is a different
    // host and port and so a different origin.
    const std::string landing_base =
        c.to_other_origin ? "http://localhost:" + std::to_string(other.port()) : "";
    // The default response, for every target except /landing, is the redirect; /landing itself
    // answers 200.
    platform.set_response(FakeResponse{c.status, landing_base + "/landing", {}, {}});
    platform.set_response("/landing", respond_status(200));
    auto relay = start_relay_calling(platform.base_url() + "/api");
    ASSERT_TRUE(relay);
    EXPECT_EQ(create_and_join(relay->port), 200);

    const auto asked = platform.requests();
    const auto landed = c.to_other_origin ? other.requests() : platform.requests();
    // Two callbacks are sent, connect and recording start. Across origins the platform sees only
    // those 2; within one origin it also records both landings, making 4.
    ASSERT_EQ(asked.size(), c.to_other_origin ? 2u : 4u);
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(asked[i].header("x-relay-secret"), kRedirectCallbackSecret) << asked[i].target;
    }
    std::size_t landings = 0;
    for (const RecordedRequest& request : landed) {
      if (request.target != "/landing") continue;
      ++landings;
      // The secret is forwarded only when the redirect stays within the API base's origin.
      EXPECT_EQ(request.header("x-relay-secret"),
                c.to_other_origin
                    ? std::nullopt
                    : std::optional<std::string>(std::string(kRedirectCallbackSecret)));
      // A 307 keeps the POST, while a 302 is followed as a GET.
      EXPECT_EQ(request.method, c.status == 307 ? "POST" : "GET");
    }
    EXPECT_EQ(landings, 2u);
    // The stderr output must be empty because failed callbacks are printed there, so empty stderr
    // means both redirected callbacks counted as answered.
    EXPECT_EQ(relay->process.kill_and_collect().stderr_text, "");
  }
}

TEST(CallbackRedirectEndToEnd, ABlankLocationMakesTheRedirectFinal) {
  FakePlatform platform;
  ASSERT_TRUE(platform.start());
  // A Location made only of blank space is not followed.
  platform.set_response(FakeResponse{307, " ", {}, {}});  // "Location:  " on the wire
  auto relay = start_relay_calling(platform.base_url() + "/api");
  ASSERT_TRUE(relay);
  EXPECT_EQ(create_and_join(relay->port), 200);
  // Each of the two callbacks was sent once and taken as answered.
  const auto asked = platform.requests();
  // Exactly two requests means neither callback was retried or redirected anywhere, even the same
  // URL again.
  ASSERT_EQ(asked.size(), 2u);
  for (const RecordedRequest& request : asked) {
    EXPECT_EQ(request.method, "POST") << request.target;
    EXPECT_TRUE(request.target.starts_with("/api/")) << request.target;
  }
  EXPECT_EQ(relay->process.kill_and_collect().stderr_text, "");
}

TEST(CallbackRedirectEndToEndRealTime, AStalledBodyAfterTheStatusPrintsNothing) {
  for (const bool close_after_head : {false, true}) {
    SCOPED_TRACE(close_after_head ? "connection closed after the head" : "body stalls");
    // Replies with a 200 status head at once, then either holds the body back or closes the
    // connection. The join must still succeed, and nothing may be printed.
    StallingReplyServer platform({200, std::chrono::milliseconds(0), close_after_head});
    auto relay = start_relay_calling(platform.base_url() + "/api");
    ASSERT_TRUE(relay);
    EXPECT_EQ(create_and_join(relay->port), 200);
    // One head is sent for each of the join's two callbacks.
    EXPECT_EQ(platform.heads_sent(), 2u);
    EXPECT_EQ(relay->process.kill_and_collect().stderr_text, "");
  }
}

}  // namespace
}  // namespace relay
