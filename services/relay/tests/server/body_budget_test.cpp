/*
 * Tests BodyBudget, which counts the bytes request bodies hold against a limit. Later bodies wait
 * in the order they began, while the first body and nearly read bodies read on however full the
 * budget is. grow either grants bytes at once, or keeps a resume callback and answers false.
 * release and end_body wake waiters in order, and a BodyLease gives its bytes back when it ends.
 */
#include "server/body_budget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "server/body_lease.hpp"

namespace relay {
namespace {

MemoryBudgets small_budget() {
  MemoryBudgets budgets;
  budgets.body_bytes = 1000;
  budgets.small_body_reserve_bytes = 100;  // bodies that can wait share 900
  return budgets;
}

class BodyBudgetTest : public ::testing::Test {
 protected:
  // A resume that records which body it woke.
  std::function<void()> resume_of(int body) {
    // Records the body number when a waiting grow is resumed.
    return [this, body] { resumed.push_back(body); };
  }

  std::shared_ptr<BodyBudget> budget = std::make_shared<BodyBudget>(small_budget());
  std::vector<int> resumed;
};

TEST_F(BodyBudgetTest, BodiesOverTheBudgetWaitAndGoOnInTheOrderTheyBegan) {
  const auto first = budget->begin_body();
  const auto second = budget->begin_body();
  const auto third = budget->begin_body();
  ASSERT_TRUE(budget->grow(second, 800, false, resume_of(2)));
  EXPECT_FALSE(budget->grow(third, 200, false, resume_of(3)));
  // The first body always reads on, however full the budget.
  EXPECT_TRUE(budget->grow(first, 5000, false, resume_of(1)));
  // Returning the first body's 5000 leaves 800, and the third's 200 would make 1000, over the 900
  // that waiters share. It waits until the 800 goes too, after which its 200 is counted.
  budget->release(5000);
  EXPECT_TRUE(resumed.empty()) << "still 800 of 900 held";
  budget->release(800);
  EXPECT_EQ(resumed, std::vector<int>{3});
  EXPECT_EQ(budget->used_bytes(), 200u);
}

TEST_F(BodyBudgetTest, ALaterBodyDoesNotPassAnEarlierOneThatWaits) {
  const auto first = budget->begin_body();
  const auto second = budget->begin_body();
  const auto third = budget->begin_body();
  ASSERT_TRUE(budget->grow(first, 850, false, resume_of(1)));
  EXPECT_FALSE(budget->grow(second, 100, false, resume_of(2)));
  // It would fit, but the second waits before it.
  EXPECT_FALSE(budget->grow(third, 10, false, resume_of(3)));
  budget->release(850);
  // One release of 850 wakes both waiters, in the order they began.
  EXPECT_EQ(resumed, (std::vector<int>{2, 3}));
}

TEST_F(BodyBudgetTest, NearlyReadBodiesNeverWait) {
  const auto first = budget->begin_body();
  const auto second = budget->begin_body();
  ASSERT_TRUE(budget->grow(first, 2000, false, resume_of(1)));
  // true marks a nearly read body, so 50 more is granted though 2000 already exceeds the budget of
  // 1000.
  EXPECT_TRUE(budget->grow(second, 50, true, resume_of(2)));
  EXPECT_EQ(budget->used_bytes(), 2050u);
}

TEST_F(BodyBudgetTest, WhenTheFirstBodyEndsTheNextOneBecomesFirstAndGoesOn) {
  const auto first = budget->begin_body();
  const auto second = budget->begin_body();
  ASSERT_TRUE(budget->grow(first, 900, false, resume_of(1)));
  EXPECT_FALSE(budget->grow(second, 5000, false, resume_of(2)));
  // The first is complete and queued: its bytes stay held, but the second now reads on.
  budget->end_body(first);
  EXPECT_EQ(resumed, std::vector<int>{2});
  // end_body keeps the first body's 900 held and grants the second its 5000 at once, for 5900.
  EXPECT_EQ(budget->used_bytes(), 5900u);
}

TEST_F(BodyBudgetTest, AnAbandonedWaitIsNeverResumed) {
  const auto first = budget->begin_body();
  const auto second = budget->begin_body();
  ASSERT_TRUE(budget->grow(first, 900, false, resume_of(1)));
  EXPECT_FALSE(budget->grow(second, 100, false, resume_of(2)));
  // Ending a waiting body drops its resume and its request, so its 100 is never counted.
  budget->end_body(second);
  budget->release(900);
  EXPECT_TRUE(resumed.empty());
  EXPECT_EQ(budget->used_bytes(), 0u);
}

TEST_F(BodyBudgetTest, ALeaseGivesItsBytesBackWhereverItEnds) {
  const auto first = budget->begin_body();
  ASSERT_TRUE(budget->grow(first, 300, false, resume_of(1)));
  BodyLease lease(budget);
  lease.add(300);
  BodyLease moved = std::move(lease);
  EXPECT_EQ(budget->used_bytes(), 300u);
  { BodyLease ended = std::move(moved); }
  EXPECT_EQ(budget->used_bytes(), 0u);
}

}  // namespace
}  // namespace relay
