#include "process/fatal.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(Fatal, WritesTheMessageLineAndExitsWith101) {
  EXPECT_EXIT(fatal("session store lock should succeed"), ::testing::ExitedWithCode(101),
              "^session store lock should succeed\n$");
}

}  // namespace
}  // namespace relay
