// What the connection does with the body budget and the minimum rate, in-process with small
// values: no body reserves more than has arrived, bodies wait behind the budget, and a body
// below the rate is closed however often it moves.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http_connection.hpp"
#include "server/http_server.hpp"
#include "support/http_test_client.hpp"

namespace relay {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBudgetTestLong{20'000};
constexpr milliseconds kBudgetTestWindow{400};
constexpr milliseconds kBudgetTestCloseWait{5'000};

// Well beyond what the kernel buffers on a local connection.
constexpr std::size_t kBudgetTestReplyBytes = 32 << 20;
constexpr std::size_t kSharedReplyBytes = 1 << 20;

// A server whose loop answers "/shared" with one shared buffer, "/big" with a large reply of its
// own, "/own" with a large shared buffer that only that reply holds, and every other request
// with its body's size, or its body's error.
class BudgetedServer {
 public:
  BudgetedServer(ConnectionDeadlines deadlines, MemoryBudgets budgets) {
    auto server = start_http_server(
        "127.0.0.1:0", [](std::string_view method, std::string_view) { return method == "POST"; },
        deadlines, budgets);
    EXPECT_TRUE(server.has_value()) << server.error();
    if (!server) return;
    server_ = std::move(*server);
    loop_ = std::thread([this] {
      while (std::optional<HttpRequest> request = server_->next_request()) {
        if (request->target == "/stop") return send_reply(*request, HttpReply{200, ""});
        if (request->target == "/shared") {
          send_reply(*request, HttpReply{200, "", shared_});
          continue;
        }
        if (request->target == "/big") {
          send_reply(*request, HttpReply{200, std::string(kBudgetTestReplyBytes, 'u')});
          continue;
        }
        if (request->target == "/own") {
          // A shared buffer built for this reply alone, as a list of a store changed since.
          send_reply(
              *request,
              HttpReply{200, "", std::make_shared<const std::string>(kBudgetTestReplyBytes, 'o')});
          continue;
        }
        std::string body = request->body_error.value_or(std::to_string(request->body.size()));
        send_reply(*request, HttpReply{200, std::move(body)});
      }
    });
  }

  ~BudgetedServer() {
    if (!server_) return;
    (void)send_request(server_->port(), "GET", "/stop");
    loop_.join();
  }

  HttpTestConnection connect() {
    auto connection = HttpTestConnection::open(server_->port());
    EXPECT_TRUE(connection.has_value()) << connection.error();
    return std::move(connection.value());
  }

 private:
  std::unique_ptr<HttpServer> server_;
  std::thread loop_;
  const std::shared_ptr<const std::string> shared_ =
      std::make_shared<const std::string>(kSharedReplyBytes, 's');
};

ConnectionDeadlines budget_test_deadlines() {
  ConnectionDeadlines deadlines{kBudgetTestLong, kBudgetTestLong, kBudgetTestLong};
  deadlines.body_window = kBudgetTestWindow;
  return deadlines;
}

std::string post_head(std::string_view content_length) {
  return "POST /body HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::string(content_length) +
         "\r\n\r\n";
}

TEST(ConnectionBodies, AnyDeclaredLengthIsFramingOnlyAndABodyCutShortIsAnsweredAtOnce) {
  BudgetedServer server(budget_test_deadlines(), MemoryBudgets{});
  // 2^45, 2^63 - 1 and 2^64 - 1: none of them is reserved.
  for (const char* length : {"35184372088832", "9223372036854775807", "18446744073709551615"}) {
    SCOPED_TRACE(length);
    auto connection = server.connect();
    ASSERT_TRUE(connection.send(post_head(length) + "{\"short\":true}").has_value());
    connection.shutdown_send();
    const auto reply = connection.read_response();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->body, "partial message");
  }
}

TEST(ConnectionBodiesRealTime, ABodyBelowTheRateIsClosedThoughItNeverFallsSilent) {
  ConnectionDeadlines deadlines = budget_test_deadlines();
  deadlines.window_bytes = 1024;
  BudgetedServer server(deadlines, MemoryBudgets{});
  auto connection = server.connect();
  ASSERT_TRUE(connection.send(post_head("100000")).has_value());
  bool closed = false;
  // A byte every 40 ms: never silent for a window, but far below 1 KiB per window.
  for (int i = 0; i < 100 && !closed; ++i) {
    if (!connection.send("x")) break;
    closed = connection.closed_by_server(milliseconds(40));
  }
  EXPECT_TRUE(closed);
}

TEST(ConnectionBodiesRealTime, ATrickleAtTheFrontIsClosedAfterItsWindowAndTheWaitingGoOn) {
  MemoryBudgets budgets;
  budgets.body_bytes = 96 * 1024;  // the front body's first 64 KiB and little more
  budgets.small_body_reserve_bytes = 0;
  budgets.small_body_left_bytes = 1024;
  BudgetedServer server(budget_test_deadlines(), budgets);
  auto front = server.connect();
  ASSERT_TRUE(front.send(post_head("1000000") + "x").has_value());
  // Let the front body begin first.
  ASSERT_FALSE(front.closed_by_server(milliseconds(50)));
  auto waiting = server.connect();
  const std::string body(200 * 1024, 'b');
  ASSERT_TRUE(waiting.send(post_head(std::to_string(body.size())) + body).has_value());
  EXPECT_FALSE(waiting.read_response(false, milliseconds(100)).has_value())
      << "answered while the front body held the budget";
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    if (!front.send("x")) break;
    closed = front.closed_by_server(milliseconds(50));
  }
  EXPECT_TRUE(closed);
  const auto reply = waiting.read_response(false, kBudgetTestCloseWait);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->body, std::to_string(body.size()));
}

TEST(ConnectionBodiesRealTime, ABodyWaitingForTheBudgetTooLongIsClosed) {
  MemoryBudgets budgets;
  budgets.body_bytes = 96 * 1024;
  budgets.small_body_reserve_bytes = 0;
  budgets.longest_body_wait = milliseconds(100);
  ConnectionDeadlines deadlines = budget_test_deadlines();
  deadlines.body_window = kBudgetTestCloseWait;  // the front body outlives the test
  BudgetedServer server(deadlines, budgets);
  auto front = server.connect();
  ASSERT_TRUE(front.send(post_head("1000000") + "f").has_value());
  ASSERT_FALSE(front.closed_by_server(milliseconds(50)));
  auto waiting = server.connect();
  ASSERT_TRUE(waiting.send(post_head("200000") + std::string(100 * 1024, 'w')).has_value());
  EXPECT_TRUE(waiting.closed_by_server(kBudgetTestCloseWait));
  EXPECT_FALSE(front.closed_by_server(milliseconds(0))) << "the wait ended only with the front";
}

// A body larger than the budget holds it whole until it ends: the bodies waiting behind it, and
// its own reply, go on at once when it ends, however it ends.
TEST(ConnectionBodiesRealTime, BodiesWaitingBehindOneLargerThanTheBudgetGoOnWhenItEnds) {
  MemoryBudgets budgets;
  budgets.body_bytes = 1 << 20;
  budgets.small_body_reserve_bytes = 64 * 1024;
  budgets.small_body_left_bytes = 16 * 1024;
  // Bounds the senders' wait should the waiting bodies never go on.
  budgets.longest_body_wait = kBudgetTestCloseWait;
  for (const bool finishes : {true, false}) {
    SCOPED_TRACE(finishes ? "the large body ends" : "its client goes away");
    BudgetedServer server(budget_test_deadlines(), budgets);
    auto large = server.connect();
    const std::size_t large_bytes = 3 << 20;
    ASSERT_TRUE(large.send(post_head(std::to_string(large_bytes))).has_value());
    ASSERT_TRUE(large.send(std::string(large_bytes - 4096, 'l')).has_value());
    const std::string body(200 * 1024, 'w');
    std::vector<HttpTestConnection> waiting;
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) waiting.push_back(server.connect());
    for (HttpTestConnection& connection : waiting) {
      senders.emplace_back([&connection, &body] {
        (void)connection.send(post_head(std::to_string(body.size())) + body);
      });
    }
    std::this_thread::sleep_for(milliseconds(100));
    const bool ended = finishes ? large.send(std::string(4096, 'l')).has_value() : true;
    if (!finishes) large.abort();
    for (std::thread& sender : senders) sender.join();
    ASSERT_TRUE(ended);
    if (finishes) {
      const auto reply = large.read_response(false, milliseconds(2'000));
      ASSERT_TRUE(reply.has_value()) << reply.error();
      EXPECT_EQ(reply->body, std::to_string(large_bytes));
    }
    for (HttpTestConnection& connection : waiting) {
      const auto reply = connection.read_response(false, milliseconds(2'000));
      ASSERT_TRUE(reply.has_value()) << reply.error();
      EXPECT_EQ(reply->body, std::to_string(body.size()));
    }
  }
}

// Which idle connection goes is the registry's test: here replies written at nearly the same
// moment leave the order of their idling to the I/O threads.
TEST(ConnectionRoom, AnIdleConnectionIsClosedToLetANewOneIn) {
  MemoryBudgets budgets;
  budgets.max_connections = 3;
  BudgetedServer server(budget_test_deadlines(), budgets);
  std::vector<HttpTestConnection> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(server.connect());
    ASSERT_TRUE(idle.back().send(format_request("GET", "/healthz")).has_value());
    ASSERT_TRUE(idle.back().read_response().has_value());
  }
  auto fresh = server.connect();
  ASSERT_TRUE(fresh.send(format_request("GET", "/healthz")).has_value());
  const auto reply = fresh.read_response();
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->status, 200);
  int closed = 0;
  for (HttpTestConnection& connection : idle) {
    // Open ones are still served.
    if (!connection.send(format_request("GET", "/healthz")) || !connection.read_response()) {
      ++closed;
    }
  }
  EXPECT_EQ(closed, 1);
}

TEST(ConnectionReplies, ASharedBodyGoesWholeToEveryConnectionThatSendsIt) {
  BudgetedServer server(budget_test_deadlines(), MemoryBudgets{});
  auto first = server.connect();
  auto second = server.connect();
  ASSERT_TRUE(first.send(format_request("GET", "/shared")).has_value());
  ASSERT_TRUE(second.send(format_request("GET", "/shared")).has_value());
  for (HttpTestConnection* connection : {&second, &first}) {
    const auto reply = connection->read_response();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->body, std::string(kSharedReplyBytes, 's'));
    EXPECT_EQ(reply->header("Content-Type"), "application/json; charset=utf-8");
  }
  ASSERT_TRUE(first.send(format_request("HEAD", "/shared")).has_value());
  const auto head = first.read_response(true);
  ASSERT_TRUE(head.has_value()) << head.error();
  EXPECT_EQ(head->header("Content-Length"), std::to_string(kSharedReplyBytes));
}

// A shared buffer that no one but its reader holds any more is that reader's own reply.
TEST(ConnectionRepliesRealTime, OverTheReplyBudgetASlowReaderIsDroppedForANewReply) {
  MemoryBudgets budgets;
  budgets.reply_bytes = 2 * kBudgetTestReplyBytes - 1;
  // The kernel takes megabytes at once; a reader that stops after them is slow for this one.
  budgets.fast_reader_bytes_per_second = 64 << 20;
  for (const char* target : {"/big", "/own"}) {
    SCOPED_TRACE(target);
    BudgetedServer server(budget_test_deadlines(), budgets);
    auto slow = server.connect();
    ASSERT_TRUE(slow.send(format_request("GET", target)).has_value());
    // Past the second in which no reader is judged, having taken only what the kernel buffers.
    std::this_thread::sleep_for(milliseconds(1'200));
    auto fresh = server.connect();
    ASSERT_TRUE(fresh.send(format_request("GET", target)).has_value());
    const auto reply = fresh.read_response();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->body.size(), kBudgetTestReplyBytes);
    const auto received = slow.bytes_until_closed(kBudgetTestCloseWait);
    ASSERT_TRUE(received.has_value()) << "the slow reader was not dropped";
    EXPECT_LT(*received, kBudgetTestReplyBytes);
  }
}

}  // namespace
}  // namespace relay
