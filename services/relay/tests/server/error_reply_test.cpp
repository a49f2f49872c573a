/*
 * Pins error_body's exact text: keys error, ok and timestamp in that order, two-space indentation,
 * no trailing newline, and the timestamp given as a string.
 */
#include "server/error_reply.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(ErrorReply, ErrorBodyHasItsThreeKeysInSortedOrderPretty) {
  EXPECT_EQ(error_body("session not found", "1700000000"),
            "{\n"
            "  \"error\": \"session not found\",\n"
            "  \"ok\": false,\n"
            "  \"timestamp\": \"1700000000\"\n"
            "}");
}

TEST(ErrorReply, ErrorMessageIsWrittenAsAJsonString) {
  // The quote and backslash come out escaped, while backticks and the comma pass through
  // unchanged.
  EXPECT_EQ(error_body("invalid json body: expected `,` or `}` \"x\"\\ at line 2 column 1", "1"),
            "{\n"
            "  \"error\": \"invalid json body: expected `,` or `}` \\\"x\\\"\\\\ at line 2 column "
            "1\",\n"
            "  \"ok\": false,\n"
            "  \"timestamp\": \"1\"\n"
            "}");
}

}  // namespace
}  // namespace relay
