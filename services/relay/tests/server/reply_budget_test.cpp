/*
 * Exercises ReplyBudget, which holds reply bytes against limits.reply_bytes: each hold returns a
 * ticket, taken reports how much a reader has taken by a given time, and release forgets a ticket.
 * A shared buffer is counted once however many tickets hold it. When a new hold goes over the
 * budget, readers are dropped through their callbacks, slowest first, until the total is back
 * under. Readers faster than fast_reader_bytes_per_second, buffers that others still own and the
 * new reply itself are kept, so the held bytes may stay over the limit.
 */
#include "server/reply_budget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace relay {
namespace {

using std::chrono::seconds;
using Clock = ReplyBudget::Clock;

constexpr std::size_t kMiB = 1 << 10;  // scaled down: only ratios matter

// A budget of 100 units and a fast-reader rate of one unit per second. Every time is passed as an
// offset from start, so no test depends on how much wall time has passed.
class ReplyBudgetTest : public ::testing::Test {
 protected:
  ReplyBudgetTest() {
    limits.reply_bytes = 100 * kMiB;
    limits.fast_reader_bytes_per_second = kMiB;
  }

  // Records which reply was dropped, in the order the drops happen.
  std::function<void()> drop_of(int reply) {
    return [this, reply] { dropped.push_back(reply); };
  }

  MemoryBudgets limits;
  std::vector<int> dropped;
  const Clock::time_point start = Clock::now();
};

TEST_F(ReplyBudgetTest, ASharedBufferCountsOnceHoweverManySendIt) {
  ReplyBudget budget(limits);
  const auto list = std::make_shared<const std::string>(60 * kMiB, 'l');
  std::vector<std::uint64_t> tickets;
  // The same list is held thirty times with no bytes of its own, so it counts 60 units once and
  // not 1800.
  for (int i = 0; i < 30; ++i) tickets.push_back(budget.hold(list, 0, drop_of(i), start));
  EXPECT_EQ(budget.held_bytes(), 60 * kMiB);
  EXPECT_TRUE(dropped.empty());
  for (std::uint64_t ticket : tickets) budget.release(ticket);
  EXPECT_EQ(budget.held_bytes(), 0u);
}

TEST_F(ReplyBudgetTest, OverTheBudgetTheSlowestUnsharedReadersAreDroppedFirst) {
  ReplyBudget budget(limits);
  const auto slow = budget.hold(nullptr, 40 * kMiB, drop_of(1), start);
  const auto slower = budget.hold(nullptr, 40 * kMiB, drop_of(2), start);
  const auto fast = budget.hold(nullptr, 10 * kMiB, drop_of(3), start);
  // Rates over five seconds: kMiB / 10 is 102 bytes, about 20 B/s. kMiB / 100 is 10 bytes, 2 B/s.
  // Twelve units is 2.4 units/s, above the fast rate.
  budget.taken(slow, kMiB / 10, start + seconds(5));
  budget.taken(slower, kMiB / 100, start + seconds(5));
  budget.taken(fast, 12 * kMiB, start + seconds(5));
  // 90 MiB held; 30 more is 20 over: the slower one goes, and that is enough.
  (void)budget.hold(nullptr, 30 * kMiB, drop_of(4), start + seconds(10));
  // Dropping reply 2 frees its 40 units, which leaves 40 + 10 + 30 = 80.
  EXPECT_EQ(dropped, std::vector<int>{2});
  EXPECT_EQ(budget.held_bytes(), 80 * kMiB);
  budget.release(slower);  // already forgotten: no change
  EXPECT_EQ(budget.held_bytes(), 80 * kMiB);
}

TEST_F(ReplyBudgetTest, FastReadersSharedRepliesAndNewRepliesAreNeverDropped) {
  ReplyBudget budget(limits);
  const auto fast = budget.hold(nullptr, 60 * kMiB, drop_of(1), start);
  budget.taken(fast, 3 * kMiB, start + seconds(1));  // 1.5 MiB/s over its two seconds
  const auto list = std::make_shared<const std::string>(50 * kMiB, 'l');
  // This second owner keeps the list shared, so its reader may not be dropped.
  const auto kept_by_store = list;
  (void)budget.hold(list, 0, drop_of(2), start);
  (void)budget.hold(nullptr, 50 * kMiB, drop_of(3), start + seconds(2));
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(budget.held_bytes(), 160 * kMiB) << "over, with nothing that may be dropped";
}

// A list that only its one reader still holds (the store has changed since) is that reader's
// own: counted once, freed by the drop, and dropped by the rule of unshared replies.
TEST_F(ReplyBudgetTest, ASharedBufferIsDroppedOnlyOnceItsReaderIsItsLastOwner) {
  struct Case {
    const char* name;
    bool store_keeps_it;
    bool another_reader;
    std::vector<int> dropped;
    std::size_t held;
  };
  // Before the new hold, 60 units are held, and adding 50 makes 110, over 100. Only in the first
  // case may reader 1 go, which leaves 50.
  const Case cases[] = {
      {"only its reader holds it", false, false, {1}, 50 * kMiB},
      {"the store still holds it", true, false, {}, 110 * kMiB},
      {"another reader sends it too", false, true, {}, 110 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's record is shared by every case, so it is emptied for each one.
    dropped.clear();
    ReplyBudget budget(limits);
    auto list = std::make_shared<const std::string>(60 * kMiB, 'l');
    std::shared_ptr<const std::string> store = list;
    std::shared_ptr<const std::string> other_reader;
    (void)budget.hold(list, 0, drop_of(1), start);
    if (c.another_reader) {
      other_reader = list;
      (void)budget.hold(other_reader, 0, drop_of(2), start);
    }
    // Ownership is settled before the over-budget hold, because that hold is when drops are
    // chosen.
    if (!c.store_keeps_it) store.reset();
    (void)budget.hold(nullptr, 50 * kMiB, drop_of(3), start + seconds(5));
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(budget.held_bytes(), c.held);
  }
}

}  // namespace
}  // namespace relay
