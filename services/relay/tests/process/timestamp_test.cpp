/*
 * Checks that current_timestamp is the present Unix time written as plain decimal digits.
 */
#include "process/timestamp.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace relay {
namespace {

TEST(Timestamp, IsThePresentInWholeDecimalSeconds) {
  // Reading the clock before and after brackets the call, so the check still holds if a second
  // boundary passes in between.
  const auto before = static_cast<std::uint64_t>(std::time(nullptr));
  const std::string text = current_timestamp();
  const auto after = static_cast<std::uint64_t>(std::time(nullptr));
  ASSERT_FALSE(text.empty());
  // A leading '0' would mean padding, so it is refused along with any character that is not a
  // digit.
  EXPECT_NE(text.front(), '0');
  EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
  const std::uint64_t seconds = std::stoull(text);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
}

}  // namespace
}  // namespace relay
