#include "server/transfer_rate.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

using std::chrono::milliseconds;
using Clock = TransferRate::Clock;

constexpr milliseconds kRateWindow{30'000};
constexpr std::size_t kRateWindowBytes = 30 * 1024;

TEST(TransferRate, SilenceFromTheStartEndsOneWindowAfterIt) {
  TransferRate rate(kRateWindow, kRateWindowBytes);
  const Clock::time_point start{};
  rate.begin(start);
  EXPECT_EQ(rate.deadline(), start + kRateWindow);
}

TEST(TransferRate, ATrickleBelowTheRateGainsNoTime) {
  TransferRate rate(kRateWindow, kRateWindowBytes);
  const Clock::time_point start{};
  rate.begin(start);
  // One byte every 20 s: progress, but far below 1 KiB/s.
  for (int i = 1; i <= 10; ++i) rate.moved(start + milliseconds(20'000 * i), 1);
  EXPECT_EQ(rate.deadline(), start + kRateWindow);
}

TEST(TransferRate, KeepingTheRateMovesTheDeadlineWithTheLastWindowsBytes) {
  TransferRate rate(kRateWindow, kRateWindowBytes);
  const Clock::time_point start{};
  rate.begin(start);
  // 8 KiB every 4 s, about 2 KiB/s, for two minutes.
  Clock::time_point now = start;
  for (int i = 0; i < 30; ++i) {
    now += milliseconds(4'000);
    rate.moved(now, 8 * 1024);
  }
  // The last 30 KiB began with the read four reads back.
  EXPECT_GT(rate.deadline(), now);
  EXPECT_EQ(rate.deadline(), now - milliseconds(3 * 4'000) + kRateWindow);
}

TEST(TransferRate, PausedClockCountsTowardNoWindow) {
  TransferRate rate(kRateWindow, kRateWindowBytes);
  const Clock::time_point start{};
  rate.begin(start);
  rate.moved(start + milliseconds(1'000), 10);
  rate.pause(start + milliseconds(2'000));
  EXPECT_EQ(rate.deadline(), Clock::time_point::max());
  rate.resume(start + milliseconds(62'000));
  EXPECT_EQ(rate.deadline(), start + milliseconds(60'000) + kRateWindow);
}

TEST(TransferRate, ManySmallReadsKeepFewMarksAndErrOnlyTowardTheClient) {
  TransferRate rate(kRateWindow, kRateWindowBytes);
  const Clock::time_point start{};
  rate.begin(start);
  // 64 KiB one byte at a time, one byte per millisecond.
  Clock::time_point now = start;
  for (int i = 0; i < 64 * 1024; ++i) {
    now += milliseconds(1);
    rate.moved(now, 1);
  }
  // Exactly, the last 30 KiB began 30 Ki milliseconds ago; merging may only move that later,
  // by at most one merge step.
  const Clock::time_point exact = now - milliseconds(kRateWindowBytes - 1) + kRateWindow;
  EXPECT_GE(rate.deadline(), exact);
  EXPECT_LE(rate.deadline(), exact + milliseconds(2 * kRateWindowBytes / 32));
}

}  // namespace
}  // namespace relay
