/*
 * Checks RequestQueue. A pop waits until a request is pushed or the queue is closed, and requests
 * come out in the order they were pushed. After close, every pop gives nothing and pushes are
 * ignored, even for requests queued before the close. The threaded tests push from other threads
 * while one side pops, and each wait for a pop is bounded at ten seconds.
 */
#include "server/request_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace relay {
namespace {

// Only the target matters to these tests, since it carries each request's identity.
HttpRequest request_for(const std::string& target) {
  HttpRequest request;
  request.method = "GET";
  request.target = target;
  return request;
}

TEST(RequestQueue, HandsRequestsOverInArrivalOrder) {
  RequestQueue queue;
  for (const char* target : {"/a", "/b", "/c"}) queue.push(request_for(target));
  for (const char* target : {"/a", "/b", "/c"}) {
    const auto request = queue.pop();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->target, target);
  }
}

TEST(RequestQueue, CloseWakesAWaitingPopWithNothing) {
  RequestQueue queue;
  // Whether the pop is already waiting when close runs or starts after it, it must return nothing.
  auto popped = std::async(std::launch::async, [&queue] { return queue.pop(); });
  queue.close();
  ASSERT_EQ(popped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(popped.get().has_value());
}

TEST(RequestQueue, ClosedQueueGivesNothingAndTakesNothing) {
  RequestQueue queue;
  queue.push(request_for("/before"));
  queue.close();
  queue.push(request_for("/after"));
  // /before was queued before the close, yet it is not handed out.
  EXPECT_FALSE(queue.pop().has_value());
}

TEST(RequestQueue, PopWaitsForAPushFromAnotherThread) {
  RequestQueue queue;
  auto popped = std::async(std::launch::async, [&queue] { return queue.pop(); });
  queue.push(request_for("/late"));
  ASSERT_EQ(popped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto request = popped.get();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->target, "/late");
}

// Four threads push 5000 requests each, named pusher/sequence. Requests from different pushers may
// interleave, but each pusher's own sequence must arrive 0, 1, 2 and so on in turn.
TEST(RequestQueue, ManyPushersLoseNothingAndKeepEachOnesOrder) {
  constexpr int kPushers = 4;
  constexpr int kPerPusher = 5000;
  RequestQueue queue;
  std::vector<std::thread> pushers;
  for (int p = 0; p < kPushers; ++p) {
    pushers.emplace_back([&queue, p] {
      for (int i = 0; i < kPerPusher; ++i) {
        queue.push(request_for(std::to_string(p) + "/" + std::to_string(i)));
        // Now and then the popping side drains the queue and goes to sleep.
        if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  std::vector<int> next_of(kPushers, 0);
  for (int taken = 0; taken < kPushers * kPerPusher; ++taken) {
    const auto request = queue.pop();
    ASSERT_TRUE(request.has_value());
    const auto slash = request->target.find('/');
    // Splits a target such as "2/417" into pusher 2 and sequence 417.
    const int pusher = std::stoi(request->target.substr(0, slash));
    const int sequence = std::stoi(request->target.substr(slash + 1));
    ASSERT_EQ(sequence, next_of[pusher]) << "from pusher " << pusher;
    ++next_of[pusher];
  }
  // The threads are joined only after every request is popped, and by then all pushes have
  // returned.
  for (std::thread& pusher : pushers) pusher.join();
  EXPECT_EQ(next_of, std::vector<int>(kPushers, kPerPusher));
}

TEST(RequestQueue, RequestsPushedOneAtATimeAfterEachPopAreEachHandedOver) {
  // Every pop finds the queue empty and sleeps; each push must wake it.
  RequestQueue queue;
  for (int i = 0; i < 50; ++i) {
    auto popped = std::async(std::launch::async, [&queue] { return queue.pop(); });
    // Gives the pop time to start waiting first, so the push usually lands on an empty queue with
    // a sleeping popper.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    queue.push(request_for("/" + std::to_string(i)));
    ASSERT_EQ(popped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto request = popped.get();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->target, "/" + std::to_string(i));
  }
}

TEST(RequestQueue, CloseEndsPopsEvenWithRequestsAlreadyTaken) {
  RequestQueue queue;
  for (const char* target : {"/a", "/b", "/c"}) queue.push(request_for(target));
  ASSERT_TRUE(queue.pop().has_value());  // takes all three at once
  queue.close();
  EXPECT_FALSE(queue.pop().has_value());
}

}  // namespace
}  // namespace relay
