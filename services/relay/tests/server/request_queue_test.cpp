#include "server/request_queue.hpp"

#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

namespace relay {
namespace {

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

}  // namespace
}  // namespace relay
