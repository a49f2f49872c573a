// Join and leave through the real relay binary, with a fake platform receiving its callbacks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <test_support/relay_process.hpp>

#include "process/timestamp.hpp"
#include "support/fake_platform.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/http_test_client.hpp"
#include "support/join_leave_test_support.hpp"

namespace relay {
namespace {

using test_support::Environment;
using test_support::ListeningRelay;
using test_support::RelayExit;
using test_support::RelayOptions;
using test_support::start_listening_relay;

// One join or leave and what it should show: the reply's participants as "id/role/status" and
// the callbacks it causes, as routes under the session's callback prefix.
struct Step {
  // Used only in the trace output.
  std::string name;
  std::string route;  // "join" or "leave"
  std::string participant_id;
  std::string role;
  // The participants the reply lists, in the order they appear in the body.
  std::vector<std::string> states;
  // Sent in this order, each after the requests already recorded before the step.
  std::vector<std::string> callbacks;
};

// The edge cases of the connected count, then a re-join under another role than the stored one.
std::vector<Step> callback_steps() {
  // The connected count in order: 0 to 1 sends connect and recording start, 1 to 2 sends connect
  // only, 2 to 1 sends disconnect, and 1 to 0 sends disconnect and complete-active.
  const std::string a_on = "tech-1/technician/connected", a_off = "tech-1/technician/disconnected";
  const std::string b_on = "dev-1/device/connected", b_off = "dev-1/device/disconnected";
  const std::string connect = "participants/connect", disconnect = "participants/disconnect";
  const std::string start = "recordings/start", complete = "recordings/complete-active";
  // On the re-join as operator, the reply still lists tech-1 as technician, while the connect
  // callback's body carries "operator".
  return {
      {"first join", "join", "tech-1", "technician", {a_on}, {connect, start}},
      {"second participant joins", "join", "dev-1", "device", {a_on, b_on}, {connect}},
      {"first leaves", "leave", "tech-1", "technician", {a_off, b_on}, {disconnect}},
      {"second leaves", "leave", "dev-1", "device", {a_off, b_off}, {disconnect, complete}},
      {"first re-joins as operator", "join", "tech-1", "operator", {a_on, b_off}, {connect, start}},
  };
}

class JoinLeaveEndToEnd : public ::testing::Test {
 protected:
  // A fake that fails to start stops the test before any relay is launched.
  void SetUp() override { ASSERT_TRUE(platform_.start()); }

  // The relay's environment: callbacks to the fake (unless `disable_callbacks`), never through a
  // proxy, and the grant secret.
  Environment relay_environment(bool disable_callbacks = false) const {
    Environment environment = {
        {"RELAY_API_BASE", platform_.base_url() + "/api"},
        {"RELAY_CALLBACK_SECRET", std::string(kCallbackSecret)},
        {"SESSION_SECRET", std::string(kSecret)},
        {"NO_PROXY", "127.0.0.1,localhost"},
        {"no_proxy", "127.0.0.1,localhost"},
    };
    if (disable_callbacks) environment.emplace_back("RELAY_DISABLE_CALLBACKS", "true");
    return environment;
  }

  std::optional<ListeningRelay> start_relay(bool disable_callbacks = false) {
    RelayOptions options;
    options.environment = relay_environment(disable_callbacks);
    // Failure is reported without stopping the test; callers ASSERT on the empty optional.
    auto relay = start_listening_relay(std::move(options));
    EXPECT_TRUE(relay) << relay.error();
    if (!relay) return std::nullopt;
    return std::move(*relay);
  }

  // A request that gets no reply yields a default response after a failed expectation, so callers'
  // status checks fail without dereferencing an error.
  static HttpResponse post(std::uint16_t port, const std::string& target, const std::string& body) {
    auto response = send_request(port, "POST", target, body);
    EXPECT_TRUE(response) << target << ": " << response.error();
    return response ? *response : HttpResponse{};
  }

  static void create_session(std::uint16_t port) {
    const HttpResponse created = post(port, "/sessions",
                                      R"({"session_id":")" + std::string(kSession) +
                                          R"(","technician_id":"tech-1","device_id":"dev-1"})");
    ASSERT_EQ(created.status, 200) << created.body;
  }

  // The grant is signed for the step's own participant and role, so the operator re-join presents
  // an operator grant.
  static HttpResponse run_step(std::uint16_t port, const Step& step) {
    return post(port, "/sessions/" + std::string(kSession) + "/" + step.route,
                join_body(step.participant_id, step.role,
                          grant_for(kSecret, kSession, step.participant_id, step.role)));
  }

  std::string callback_url(std::string_view route) const {
    return platform_.base_url() + "/api/remote/sessions/" + std::string(kSession) + "/" +
           std::string(route);
  }

  FakePlatform platform_;
};

// True when `body` is {"storageKey":"sessions/s-1/recordings/{kind}-{t}.webm"} with t a second
// in [before, after].
bool is_storage_key_body(const std::string& body, std::string_view kind, std::uint64_t before,
                         std::uint64_t after) {
  // Accepts any second in the inclusive range, since the relay stamps the key during the request.
  // For example, before=100 and after=101 accept "-100" or "-101". If after is less than before,
  // nothing matches.
  for (std::uint64_t t = before; t <= after; ++t) {
    if (body == R"({"storageKey":"sessions/)" + std::string(kSession) + "/recordings/" +
                    std::string(kind) + "-" + std::to_string(t) + R"(.webm"})") {
      return true;
    }
  }
  return false;
}

TEST_F(JoinLeaveEndToEnd, CallbacksFollowTheConnectedCountAndCarryTheBodysRole) {
  auto relay = start_relay();
  ASSERT_TRUE(relay);
  create_session(relay->port);
  const std::string prefix = "/api/remote/sessions/" + std::string(kSession) + "/";
  for (const Step& step : callback_steps()) {
    SCOPED_TRACE(step.name);
    // Requests recorded before the step, so this step's callbacks are the ones that follow them.
    const std::size_t seen = platform_.requests().size();
    const std::uint64_t before = unix_seconds_now();
    const HttpResponse reply = run_step(relay->port, step);
    const std::uint64_t after = unix_seconds_now();
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(replied_participant_states(reply.body), step.states);

    const auto requests = platform_.requests();
    ASSERT_EQ(requests.size(), seen + step.callbacks.size());
    for (std::size_t i = 0; i < step.callbacks.size(); ++i) {
      const RecordedRequest& callback = requests[seen + i];
      EXPECT_EQ(callback.method, "POST");
      EXPECT_EQ(callback.target, prefix + step.callbacks[i]);
      EXPECT_EQ(callback.header("x-relay-secret"), kCallbackSecret);
      EXPECT_EQ(callback.header("content-type"), "application/json");
    }
    // The first callback of every step here is connect or disconnect, and its body names the
    // participant and the role from the request.
    const std::string& participant_body = requests[seen].body;
    EXPECT_EQ(participant_body, R"({"participantId":")" + step.participant_id + R"(","role":")" +
                                    step.role + R"("})");
    // A second callback is recording start on a join, giving a "live" key, or complete-active on a
    // leave, giving a "completed" key.
    if (step.callbacks.size() == 2) {
      const std::string_view kind = step.route == "join" ? "live" : "completed";
      EXPECT_TRUE(is_storage_key_body(requests[seen + 1].body, kind, before, after))
          << requests[seen + 1].body;
    }
  }
  const RelayExit ended = relay->process.kill_and_collect();
  EXPECT_EQ(ended.stderr_text, "");
}

// The same relay and platform, for a test that holds a callback back in real time.
class JoinLeaveEndToEndRealTime : public JoinLeaveEndToEnd {};

TEST_F(JoinLeaveEndToEndRealTime, HealthCheckSentDuringAJoinsCallbackIsAnsweredAfterTheJoin) {
  const std::string connect_target =
      "/api/remote/sessions/" + std::string(kSession) + "/participants/connect";
  // Only the connect callback is held back, for 1.5 s; recording start answers at once.
  platform_.set_response(connect_target, respond_after(std::chrono::milliseconds(1500)));
  auto relay = start_relay();
  ASSERT_TRUE(relay);
  create_session(relay->port);
  // Separate connections, so the health check does not queue behind the join on one socket.
  auto joining = HttpTestConnection::open(relay->port);
  auto checking = HttpTestConnection::open(relay->port);
  ASSERT_TRUE(joining && checking);
  const Step join = callback_steps()[0];
  ASSERT_TRUE(joining->send(
      format_request("POST", "/sessions/" + std::string(kSession) + "/join",
                     join_body(join.participant_id, join.role,
                               grant_for(kSecret, kSession, join.participant_id, join.role)))));
  // The callback has arrived: the join is complete and its handler waits on the platform.
  ASSERT_TRUE(platform_.wait_for_requests(1, std::chrono::seconds(10)));
  ASSERT_EQ(platform_.requests()[0].target, connect_target);
  ASSERT_TRUE(checking->send(format_request("GET", "/healthz")));

  const auto health = checking->read_response();
  ASSERT_TRUE(health) << health.error();
  EXPECT_EQ(health->status, 200) << health->body;
  EXPECT_NE(health->body.find(R"("service": "imbrix")"), std::string::npos) << health->body;
  // The join's reply went out before the health check's: it is already here, where a health
  // check answered out of turn would have come a whole callback delay before it.
  const auto joined = joining->read_response(false, std::chrono::milliseconds(500));
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_EQ(joined->status, 200) << joined->body;
  EXPECT_EQ(replied_participant_states(joined->body), join.states);
  // The recording callback follows the connect one within the same join.
  EXPECT_EQ(platform_.requests().size(), 2u);
}

TEST_F(JoinLeaveEndToEnd, CallbacksOffGiveTheSameRepliesAndSendNothing) {
  auto relay = start_relay(/*disable_callbacks=*/true);
  ASSERT_TRUE(relay);
  // No startup line may announce callbacks.
  for (const std::string& line : relay->startup_lines) {
    EXPECT_FALSE(line.starts_with("relay callbacks enabled")) << line;
  }
  create_session(relay->port);
  for (const Step& step : callback_steps()) {
    SCOPED_TRACE(step.name);
    const HttpResponse reply = run_step(relay->port, step);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(replied_participant_states(reply.body), step.states);
  }
  const RelayExit ended = relay->process.kill_and_collect();
  EXPECT_EQ(ended.stderr_text, "");
  EXPECT_TRUE(platform_.requests().empty());
  // No connection was even opened, not merely no request sent.
  EXPECT_EQ(platform_.accepted_connections(), 0u);
}

TEST_F(JoinLeaveEndToEnd, FailedCallbacksArePrintedAndTheChangeIsStillAnswered) {
  // Every callback target answers 404.
  platform_.set_response(respond_status(404));
  auto relay = start_relay();
  ASSERT_TRUE(relay);
  create_session(relay->port);
  const std::vector<Step> steps = callback_steps();
  const Step& join = steps[0];
  // Only tech-1 has joined, so this leave drops the count from 1 to 0. Its callback list stays
  // empty because this test checks only the count of 4 and the printed text.
  const Step leave = {"first leaves alone",
                      "leave",
                      "tech-1",
                      "technician",
                      {"tech-1/technician/disconnected"},
                      {}};
  for (const Step* step : {&join, &leave}) {
    SCOPED_TRACE(step->name);
    const HttpResponse reply = run_step(relay->port, *step);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(replied_participant_states(reply.body), step->states);
  }
  // The join sends connect and recording start, and the leave sends disconnect and
  // complete-active.
  EXPECT_EQ(platform_.requests().size(), 4u);
  auto status_error = [&](std::string_view route) {
    return "HTTP status client error (404 Not Found) for url (" + callback_url(route) + ")\n";
  };
  const RelayExit ended = relay->process.kill_and_collect();
  // One line is printed per failed callback, in the order they were sent, and the replies stay 200
  // regardless.
  EXPECT_EQ(ended.stderr_text,
            "relay callback participant connect failed: " + status_error("participants/connect") +
                "relay callback recording start failed: " + status_error("recordings/start") +
                "relay callback participant disconnect failed: " +
                status_error("participants/disconnect") +
                "relay callback recording completion failed: " +
                status_error("recordings/complete-active"));
}

}  // namespace
}  // namespace relay
