// The connection's deadlines, in-process with short values: each one ends a connection that
// stops moving, and none of them touches a request that is complete.
#include "server/http_connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.hpp"
#include "support/http_test_client.hpp"

namespace relay {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kShort{300};
constexpr milliseconds kLong{20'000};
// Well past every short deadline, well within the test's patience.
constexpr milliseconds kCloseWait{5'000};
constexpr std::size_t kBigReplyBytes = 32 << 20;
// Far below kBigReplyBytes, as is any send buffer the server's host allows.
constexpr int kSmallReceiveBuffer = 16 << 10;

// Every deadline long, except those a test shortens. A window asks for one byte only, so
// these tests see silence alone; the rate itself has its own tests.
ConnectionDeadlines long_deadlines() {
  return ConnectionDeadlines{kLong, kLong, kLong, kLong, kLong, kShort, 1 << 20, 1};
}

ConnectionDeadlines short_deadlines() {
  return ConnectionDeadlines{kShort, kShort, kShort, kShort, kShort, kShort, 1 << 20, 1};
}

// A server whose request loop answers "/big" with kBigReplyBytes and everything else with the
// size of the body it got; the loop can be held, as a slow handler holds it.
class ServedConnectionsRealTime : public ::testing::Test {
 protected:
  void start(ConnectionDeadlines deadlines) {
    stopping_ = false;
    auto server = start_http_server(
        "127.0.0.1:0", [](std::string_view method, std::string_view) { return method == "POST"; },
        deadlines);
    ASSERT_TRUE(server.has_value()) << server.error();
    server_ = std::move(*server);
    loop_ = std::thread([this] { serve(); });
  }

  void TearDown() override {
    if (!server_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      held_ = false;
    }
    released_.notify_all();
    // Wakes the loop, which sees that it is stopping and returns.
    (void)send_request(server_->port(), "GET", "/stop");
    loop_.join();
    server_.reset();
  }

  void hold_loop() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }

  void release_loop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

  HttpTestConnection connect() {
    auto connection = HttpTestConnection::open(server_->port());
    EXPECT_TRUE(connection.has_value()) << connection.error();
    return std::move(connection.value());
  }

  std::unique_ptr<HttpServer> server_;

 private:
  void serve() {
    while (std::optional<HttpRequest> request = server_->next_request()) {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait(lock, [this] { return !held_; });
      const bool stopping = stopping_;
      lock.unlock();
      if (stopping) {
        // The request that woke the loop is answered, so its sender need not wait it out.
        send_reply(*request, HttpReply{200, ""});
        return;
      }
      std::string body = request->target == "/big" ? std::string(kBigReplyBytes, 'x')
                                                   : std::to_string(request->body.size());
      send_reply(*request, HttpReply{200, std::move(body)});
    }
  }

  std::thread loop_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;      // guarded by mutex_
  bool stopping_ = false;  // guarded by mutex_
};

TEST_F(ServedConnectionsRealTime, EachDeadlineEndsAClientThatStopsMoving) {
  struct Case {
    const char* what;
    milliseconds ConnectionDeadlines::*deadline;  // the one deadline shortened
    bool served_first;                            // a request is answered before the stall
    std::string stalled_bytes;                    // sent, then nothing more
  };
  const std::string get = format_request("GET", "/healthz");
  const Case cases[] = {
      {"silent new connection", &ConnectionDeadlines::first_head, false, ""},
      {"first head never completed", &ConnectionDeadlines::first_head, false,
       "GET /healthz HTTP/1.1\r\nHost: x\r\n"},
      {"idle kept-alive connection", &ConnectionDeadlines::keep_alive_idle, true, ""},
      {"later head never completed", &ConnectionDeadlines::head, true, "GET /healthz HTT"},
      {"only empty lines on a new connection", &ConnectionDeadlines::first_head, false, "\r\n\r\n"},
      {"only empty lines after a reply", &ConnectionDeadlines::head, true, "\r\n\n"},
      {"half an empty line after a reply", &ConnectionDeadlines::head, true, "\r"},
      {"stalled body", &ConnectionDeadlines::body_window, false,
       "POST /sessions HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a\""},
      {"stalled chunked body", &ConnectionDeadlines::body_window, false,
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectionDeadlines deadlines = long_deadlines();
    deadlines.*c.deadline = kShort;
    start(deadlines);
    auto connection = connect();
    if (c.served_first) {
      ASSERT_TRUE(connection.send(get).has_value());
      const auto reply = connection.read_response();
      ASSERT_TRUE(reply.has_value()) << reply.error();
      EXPECT_EQ(reply->status, 200);
    }
    if (!c.stalled_bytes.empty()) {
      ASSERT_TRUE(connection.send(c.stalled_bytes).has_value());
    }
    EXPECT_TRUE(connection.closed_by_server(kCloseWait));
    TearDown();
  }
}

TEST_F(ServedConnectionsRealTime, DiscardedBodyThatStallsAfterItsReplyEndsTheConnection) {
  ConnectionDeadlines deadlines = long_deadlines();
  deadlines.body_window = kShort;
  start(deadlines);
  auto connection = connect();
  ASSERT_TRUE(
      connection.send(format_request("GET", "/healthz", {}, {"Content-Length: 100"})).has_value());
  const auto reply = connection.read_response();
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "0");
  EXPECT_TRUE(connection.closed_by_server(kCloseWait));
}

TEST_F(ServedConnectionsRealTime, HeadTrickledByteByByteIsCutOffAtItsDeadline) {
  ConnectionDeadlines deadlines = long_deadlines();
  deadlines.head = kShort;
  start(deadlines);
  auto connection = connect();
  ASSERT_TRUE(connection.send(format_request("GET", "/healthz")).has_value());
  ASSERT_TRUE(connection.read_response().has_value());
  const std::string head = "GET /healthz HTTP/1.1\r\n" + std::string(4000, 'X');
  bool closed = false;
  // One byte every 50 ms keeps a progress deadline alive forever; the head's is total.
  for (std::size_t i = 0; i < head.size() && !closed; ++i) {
    if (!connection.send(head.substr(i, 1))) break;
    closed = connection.closed_by_server(milliseconds(50));
    if (i * 50 > static_cast<std::size_t>(kCloseWait.count())) break;
  }
  EXPECT_TRUE(closed);
}

TEST_F(ServedConnectionsRealTime, ReplyTheClientDoesNotReadEndsTheConnection) {
  ConnectionDeadlines deadlines = long_deadlines();
  deadlines.reply_window = kShort;
  start(deadlines);
  // The client never reads, so however late the server's deadline fires, nothing it sends
  // after the buffers fill can move the reply on; a small receive buffer keeps those buffers
  // far below the reply on any host.
  auto opened = HttpTestConnection::open(server_->port(), kSmallReceiveBuffer);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  HttpTestConnection& connection = *opened;
  ASSERT_TRUE(connection.send(format_request("GET", "/big")).has_value());
  ASSERT_TRUE(connection.bytes_arrive(kCloseWait));
  // Sent while the reply is written, so the server has read past its request and holds these
  // bytes unread: its close then resets the connection, which the client sees without reading.
  ASSERT_TRUE(connection.send("GET").has_value());
  EXPECT_TRUE(connection.reset_by_server(kCloseWait));
}

// A client gone while its request waits: its reply is dropped when it comes, and reaches none of
// the connections opened since, one of which may well have been given the same descriptor.
TEST_F(ServedConnectionsRealTime, AClientGoneWhileItsReplyIsPendingLeavesItsReplyToNoOne) {
  start(long_deadlines());
  hold_loop();
  auto gone = connect();
  // Queued at its head; its body is awaited, to be dropped, so the reset is seen at once.
  ASSERT_TRUE(gone.send(format_request("GET", "/healthz", {}, {"Content-Length: 5"})).has_value());
  std::this_thread::sleep_for(kShort);
  gone.abort();
  std::this_thread::sleep_for(kShort);
  std::vector<HttpTestConnection> later;
  for (int i = 0; i < 4; ++i) {
    later.push_back(connect());
    ASSERT_TRUE(later.back().send(format_request("POST", "/sessions", "ab")).has_value());
  }
  release_loop();
  for (HttpTestConnection& connection : later) {
    const auto reply = connection.read_response();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->body, "2");
    EXPECT_FALSE(connection.bytes_arrive(kShort));
  }
}

TEST_F(ServedConnectionsRealTime, SlowButFlowingBodyIsReadWhole) {
  start(short_deadlines());
  auto connection = connect();
  const std::string body(40, 'b');
  ASSERT_TRUE(connection.send("POST /sessions HTTP/1.1\r\nContent-Length: 40\r\n\r\n").has_value());
  // Twice the body deadline in all, never a gap near it.
  for (char byte : body) {
    ASSERT_TRUE(connection.send(std::string(1, byte)).has_value());
    std::this_thread::sleep_for(kShort * 2 / 40);
  }
  const auto reply = connection.read_response();
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->body, "40");
}

TEST_F(ServedConnectionsRealTime, CompleteRequestsWaitBehindASlowHandlerPastEveryDeadline) {
  start(short_deadlines());
  hold_loop();
  auto posting = connect();
  ASSERT_TRUE(posting.send(format_request("POST", "/sessions", "{}")).has_value());
  // Queued at its head; its body comes only after the wait.
  auto getting = connect();
  ASSERT_TRUE(
      getting.send(format_request("GET", "/healthz", {}, {"Content-Length: 5"})).has_value());
  std::this_thread::sleep_for(kShort * 4);
  release_loop();
  const auto posted = posting.read_response();
  ASSERT_TRUE(posted.has_value()) << posted.error();
  EXPECT_EQ(posted->body, "2");
  const auto got = getting.read_response();
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->status, 200);
  // The discarded body ends exactly where it said, and the connection goes on.
  ASSERT_TRUE(getting.send("12345" + format_request("POST", "/sessions", "abc")).has_value());
  const auto next = getting.read_response();
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_EQ(next->body, "3");
}

TEST_F(ServedConnectionsRealTime, ConnectionsClosedByDeadlinesLeaveTheServerAnswering) {
  start(short_deadlines());
  std::vector<HttpTestConnection> idle;
  for (int i = 0; i < 50; ++i) idle.push_back(connect());
  for (HttpTestConnection& connection : idle) EXPECT_TRUE(connection.closed_by_server(kCloseWait));
  const auto probe = send_request(server_->port(), "GET", "/healthz");
  ASSERT_TRUE(probe.has_value()) << probe.error();
  EXPECT_EQ(probe->status, 200);
}

}  // namespace
}  // namespace relay
