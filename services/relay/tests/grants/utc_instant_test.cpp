/*
 * Checks that utc_instant_from splits a system_clock time into whole Unix seconds and a nanosecond
 * remainder, and refuses any time before the epoch.
 */
#include "grants/utc_instant.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace relay {
namespace {

using std::chrono::system_clock;

TEST(UtcInstant, SplitsClockTimeIntoSecondsAndNanoseconds) {
  const system_clock::time_point epoch{};
  const auto at_epoch = utc_instant_from(epoch);
  ASSERT_TRUE(at_epoch.has_value());
  EXPECT_EQ(*at_epoch, (UtcInstant{0, 0}));

  // duration_cast puts seconds plus milliseconds into the clock's own tick type. The 250 ms
  // remainder comes back as 250000000 nanoseconds.
  const auto later = utc_instant_from(
      epoch + std::chrono::duration_cast<system_clock::duration>(std::chrono::seconds(1709210096) +
                                                                 std::chrono::milliseconds(250)));
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(*later, (UtcInstant{1709210096, 250000000}));
}

TEST(UtcInstant, RefusesClockTimeBeforeTheEpoch) {
  const system_clock::time_point epoch{};
  // A time just one tick before the epoch is already refused, so no negative-seconds result is
  // produced.
  EXPECT_EQ(utc_instant_from(epoch - system_clock::duration(1)), std::nullopt);
  EXPECT_EQ(utc_instant_from(epoch - std::chrono::hours(24)), std::nullopt);
}

}  // namespace
}  // namespace relay
