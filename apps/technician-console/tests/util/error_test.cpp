/*
 * Tests that with_context puts a new message over an error's message and causes, newest first, and
 * that on a Result it leaves a success as it is and wraps only a failure.
 */
#include "util/error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Each call moves the previous message to the front of the causes, so two wraps give the outer
// message over the middle one, then the inner one.
TEST(Error, WithContextPutsTheNewMessageOverTheOldChain) {
  Error inner = make_error("operation timed out");
  Error middle = with_context(inner, "error sending request for url (http://h/x)");
  Error outer = with_context(middle, "relay sessions request failed");

  EXPECT_EQ(outer.message, "relay sessions request failed");
  EXPECT_EQ(outer.causes, (std::vector<std::string>{"error sending request for url (http://h/x)",
                                                    "operation timed out"}));
}

TEST(Error, WithContextOnAResultPassesSuccessThroughUnchanged) {
  Result<int> success = with_context(Result<int>(7), "never shown");
  ASSERT_TRUE(success);
  EXPECT_EQ(*success, 7);

  // The failure gets "outer" as its message and the old message "inner" as its only cause.
  Result<void> failure = with_context(Result<void>(tl::unexpected(make_error("inner"))), "outer");
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error(), make_error("outer", {"inner"}));
}

}  // namespace
}  // namespace console
