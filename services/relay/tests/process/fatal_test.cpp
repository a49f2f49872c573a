/*
 * Checks that fatal writes its message as a single escaped line and exits with code 101.
 */
#include "process/fatal.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(Fatal, WritesTheMessageLineAndExitsWith101) {
  EXPECT_EXIT(fatal("session store lock should succeed"), ::testing::ExitedWithCode(101),
              "^session store lock should succeed\n$");
}

TEST(Fatal, OutsideTextInTheMessageStaysOnItsLine) {
  EXPECT_EXIT(fatal("failed to read X from /tmp/a\nforged line\x1B"),
              ::testing::ExitedWithCode(101),
              "^failed to read X from /tmp/a\\\\u000aforged line\\\\u001b\n$");
}

}  // namespace
}  // namespace relay
