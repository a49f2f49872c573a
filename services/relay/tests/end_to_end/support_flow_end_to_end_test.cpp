// One whole support session through the real relay binary: create, join, transfer, signal,
// poll, leave, with a fake platform receiving the callbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json_records/record.hpp>
#include <json_records/value.hpp>
#include <test_support/relay_process.hpp>

#include "sessions/api_records.hpp"
#include "support/fake_platform.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/http_test_client.hpp"
#include "support/join_leave_test_support.hpp"

namespace relay {
namespace {

using test_support::ListeningRelay;
using test_support::RelayExit;
using test_support::RelayOptions;
using test_support::start_listening_relay;

// Passed both to the relay as SESSION_SECRET and to grant_for, so the tokens minted in the test
// carry signatures the relay accepts.
constexpr std::string_view kGrantSecret = "support-flow-secret";
constexpr std::string_view kSession = "support-1";
constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";

// Builds a signal request body: the payload is first written as compact JSON text and wrapped as
// CompactJson, then the whole request is written compactly.
std::string flow_signal_body(std::string_view from, std::optional<std::string> to,
                             std::string_view kind, jsonrec::Value payload,
                             std::string_view token) {
  return jsonrec::to_json_text(
      CreateSignalRequest{std::string(from), std::move(to), std::string(kind),
                          jsonrec::CompactJson{jsonrec::to_json(payload, jsonrec::Layout::compact)},
                          std::string(token)},
      jsonrec::Layout::compact);
}

// Keeps the ids in list order so whole sequences can be compared in one assertion.
std::vector<std::string> signal_ids(const std::vector<RelaySignal>& signals) {
  std::vector<std::string> ids;
  for (const RelaySignal& signal : signals) ids.push_back(signal.signal_id);
  return ids;
}

// Each test gets a fresh fake platform and a fresh relay process pointed at it, so the platform's
// recorded requests start empty.
class SupportFlowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform_.start());
    // The relay inherits nothing, so no proxy variable reaches it; NO_PROXY guards the rest.
    RelayOptions options;
    // The relay sends its callbacks to the fake platform under its /api prefix, which is why every
    // recorded target below begins with /api/remote.
    options.environment = {
        {"RELAY_API_BASE", platform_.base_url() + "/api"},
        {"RELAY_CALLBACK_SECRET", "callback-secret"},
        {"SESSION_SECRET", std::string(kGrantSecret)},
        {"NO_PROXY", "127.0.0.1,localhost"},
        {"no_proxy", "127.0.0.1,localhost"},
    };
    auto relay = start_listening_relay(std::move(options));
    ASSERT_TRUE(relay) << relay.error();
    // relay_ is an optional so it is filled only after the start succeeded; a failed ASSERT above
    // ends SetUp, and gtest then skips the test body.
    relay_.emplace(std::move(*relay));
  }

  // Sends one request and checks the reply's status and content type; the reply body.
  std::string exchange(std::string_view method, const std::string& target,
                       const std::string& body = {}, int status = 200) {
    // The content type is checked on every reply, including non-200 ones; on a transport failure
    // the empty string is returned, which the callers' JSON reads then refuse.
    auto response = send_request(relay_->port, method, target, body);
    EXPECT_TRUE(response) << target << ": " << response.error();
    if (!response) return {};
    EXPECT_EQ(response->status, status) << method << " " << target << ": " << response->body;
    EXPECT_EQ(response->header("content-type"), kJsonContentType);
    return response->body;
  }

  std::string session_route(std::string_view route) const {
    return "/sessions/" + std::string(kSession) + "/" + std::string(route);
  }

  std::string join_or_leave(std::string_view route, std::string_view participant_id,
                            std::string_view role, const std::string& token) {
    return exchange("POST", session_route(route), join_body(participant_id, role, token));
  }

  // `query` is appended after '?' as it stands; a reply that does not parse yields an empty
  // response, so later checks fail rather than touch a missing value.
  SignalPollResponse poll(const std::string& query) {
    auto polled = jsonrec::read_json<SignalPollResponse>(
        exchange("GET", session_route("signals") + "?" + query));
    EXPECT_TRUE(polled) << query << ": " << polled.error().display();
    return polled ? *polled : SignalPollResponse{};
  }

  FakePlatform platform_;
  std::optional<ListeningRelay> relay_;
};

TEST_F(SupportFlowEndToEnd, ASupportSessionRunsFromCreationToTheLastLeave) {
  const std::string tech = grant_for(kGrantSecret, kSession, "tech-1", "technician",
                                     {"file-transfer", "control", "signal"});
  const std::string device = grant_for(kGrantSecret, kSession, "dev-1", "device", {"signal"});
  const std::string customer = grant_for(kGrantSecret, kSession, "cust-1", "customer", {"signal"});

  // The customer is named at creation but never joins; its grant alone lets it post a signal
  // later, and the final listing shows only the two joined participants.
  exchange("POST", "/sessions",
           R"({"session_id":"support-1","technician_id":"tech-1","device_id":"dev-1",)"
           R"("customer_id":"cust-1"})");
  // The technician joins first: the callback list below shows recordings/start sent right after
  // this first connect, before the device's connect.
  join_or_leave("join", "tech-1", "technician", tech);
  join_or_leave("join", "dev-1", "device", device);

  // The transfer POST replies with the session's transfers, here only the new one, which starts in
  // the requested state.
  const auto transfers = jsonrec::read_json<std::vector<RelayTransfer>>(
      exchange("POST", session_route("transfers"),
               jsonrec::to_json_text(CreateTransferRequest{"xfer-1", "tech-1", "technician",
                                                           "logs.zip", "from-device", 4096, tech},
                                     jsonrec::Layout::compact)));
  ASSERT_TRUE(transfers) << transfers.error().display();
  ASSERT_EQ(transfers->size(), 1u);
  EXPECT_EQ(transfers->front().status, "requested");

  // The technician clicks and asks for a frame; the device answers with one; the customer
  // writes to the technician, which the device must not see.
  const jsonrec::Value click = jsonrec::make_object({{"button", "left"}});
  const jsonrec::Value frame =
      jsonrec::make_object({{"fileName", "frame-1.png"}, {"dataBase64", "iVBORw0KGgo="}});
  exchange("POST", session_route("signals"),
           flow_signal_body("tech-1", "dev-1", "control.mouse_click", click, tech));
  exchange("POST", session_route("signals"),
           flow_signal_body("tech-1", "dev-1", "capture.request", jsonrec::make_object({}), tech));
  exchange("POST", session_route("signals"),
           flow_signal_body("dev-1", "tech-1", "capture.frame", frame, device));
  // Each signal POST replies with the session's whole signal list, so the fourth reply shows every
  // id, numbered signal-1 to signal-4 in posting order.
  const auto all = jsonrec::read_json<std::vector<RelaySignal>>(
      exchange("POST", session_route("signals"),
               flow_signal_body("cust-1", "tech-1", "chat.message", "hello", customer)));
  ASSERT_TRUE(all) << all.error().display();
  EXPECT_EQ(signal_ids(*all),
            (std::vector<std::string>{"signal-1", "signal-2", "signal-3", "signal-4"}));

  // The device sees the two signals addressed to it and the frame it sent itself, but not the
  // customer's chat to the technician.
  const SignalPollResponse device_poll = poll("participant_id=dev-1&after=0");
  EXPECT_EQ(signal_ids(device_poll.signals),
            (std::vector<std::string>{"signal-1", "signal-2", "signal-3"}));
  // next_sequence is 5, one past the fourth signal, even though the device's last visible signal
  // is the third.
  EXPECT_EQ(device_poll.next_sequence, 5u);
  ASSERT_FALSE(device_poll.signals.empty());
  ASSERT_TRUE(device_poll.signals.front().payload);
  EXPECT_EQ(*device_poll.signals.front().payload, click);
  // Polling again with after = 4 finds nothing, so `after` excludes the given sequence and
  // everything before it.
  const SignalPollResponse device_again =
      poll("participant_id=dev-1&after=" + std::to_string(device_poll.next_sequence - 1));
  EXPECT_TRUE(device_again.signals.empty());

  // after=2 skips the first two signals; the technician then gets the device's frame and the
  // customer's chat, both addressed to it.
  const SignalPollResponse tech_poll = poll("participant_id=tech-1&after=2");
  ASSERT_EQ(signal_ids(tech_poll.signals), (std::vector<std::string>{"signal-3", "signal-4"}));
  EXPECT_EQ(tech_poll.signals[0].kind, "capture.frame");
  ASSERT_TRUE(tech_poll.signals[0].payload);
  EXPECT_EQ(*tech_poll.signals[0].payload, frame);

  join_or_leave("leave", "tech-1", "technician", tech);
  join_or_leave("leave", "dev-1", "device", device);

  // Transfers and signals raise no callbacks: the platform saw only the two connects, one
  // recording start, the two disconnects and a complete-active after the last leave.
  const std::string prefix = "/api/remote/sessions/support-1/";
  std::vector<std::string> callbacks;
  for (const RecordedRequest& request : platform_.requests()) callbacks.push_back(request.target);
  EXPECT_EQ(callbacks,
            (std::vector<std::string>{
                prefix + "participants/connect", prefix + "recordings/start",
                prefix + "participants/connect", prefix + "participants/disconnect",
                prefix + "participants/disconnect", prefix + "recordings/complete-active"}));

  // The session stays listed after everyone leaves, keeping its participants as disconnected along
  // with its transfer and all four signals.
  const auto listed = jsonrec::read_json<RelaySessionList>(exchange("GET", "/sessions"));
  ASSERT_TRUE(listed) << listed.error().display();
  ASSERT_EQ(listed->sessions.size(), 1u);
  const RelaySession& session = listed->sessions.front();
  EXPECT_EQ(session.customer_id, "cust-1");
  ASSERT_EQ(session.participants.size(), 2u);
  EXPECT_EQ(session.participants[0].status, "disconnected");
  EXPECT_EQ(session.participants[1].status, "disconnected");
  EXPECT_EQ(session.transfers.size(), 1u);
  EXPECT_EQ(session.signals.size(), 4u);

  // The relay must have written nothing to stderr during the whole flow.
  const RelayExit ended = relay_->process.kill_and_collect();
  EXPECT_EQ(ended.stderr_text, "");
}

}  // namespace
}  // namespace relay
