// The session list's order through the real relay binary: each run keys its map afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <test_support/relay_process.hpp>

#include "sessions/api_records.hpp"
#include "support/http_test_client.hpp"

namespace relay {
namespace {

using test_support::start_listening_relay;

// Starts a relay, creates s-0 .. s-49 in that order and returns the listed ids in list order.
std::vector<std::string> listed_order_of_a_fresh_relay() {
  auto relay = start_listening_relay();
  EXPECT_TRUE(relay) << relay.error();
  if (!relay) return {};
  for (int i = 0; i < 50; ++i) {
    const std::string id = "s-" + std::to_string(i);
    const auto created =
        send_request(relay->port, "POST", "/sessions",
                     R"({"session_id":")" + id + R"(","technician_id":"t","device_id":"d"})");
    EXPECT_TRUE(created && created->status == 200) << id;
  }
  const auto listed = send_request(relay->port, "GET", "/sessions");
  EXPECT_TRUE(listed) << listed.error();
  if (!listed) return {};
  const auto list = jsonrec::read_json<RelaySessionList>(listed->body);
  EXPECT_TRUE(list) << listed->body;
  std::vector<std::string> order;
  if (list) {
    for (const RelaySession& session : list->sessions) order.push_back(session.session_id);
  }
  return order;
}

// Two runs could only agree by two random keys placing all fifty ids alike: far beyond any
// chance that matters.
TEST(SessionOrderEndToEnd, TwoRunsListTheSameSessionsInDifferentOrders) {
  const std::vector<std::string> first = listed_order_of_a_fresh_relay();
  const std::vector<std::string> second = listed_order_of_a_fresh_relay();
  ASSERT_EQ(first.size(), 50u);
  ASSERT_EQ(second.size(), 50u);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace relay
