/*
 * Tests the JSON replies written to an HTTP request. An error reply carries the status, the
 * message, ok false and a timestamp. A request keeps only its first reply. A success reply is
 * indented, with object keys written in sorted order.
 */
#include "routes/replies.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/request_capture.hpp"

namespace relay {
namespace {

TEST(Replies, RespondErrorWritesTheStatusAndTheCurrentTime) {
  const ReplyCapture capture;
  HttpRequest request = capture.request("POST", "/sessions/s/leave");
  respond_error(request, kStatusUnauthorized, "grant expired");
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 401);
  // The timestamp is a quoted run of digits with no leading zero, so zero or an empty string fails
  // the match. The keys error, ok and timestamp appear in sorted order.
  EXPECT_TRUE(std::regex_match(capture.last().body,
                               std::regex("\\{\n  \"error\": \"grant expired\",\n  \"ok\": false,\n"
                                          "  \"timestamp\": \"[1-9][0-9]*\"\n\\}")))
      << capture.last().body;
}

TEST(Replies, ARequestIsAnsweredOnlyOnce) {
  const ReplyCapture capture;
  HttpRequest request = capture.request("GET", "/healthz");
  respond_error(request, kStatusNotFound, "route not found");
  // The second call must write nothing, so the 404 from the first call stays the only reply.
  respond_error(request, kStatusBadRequest, "second");
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 404);
}

TEST(Replies, OkReplyWritesThePrettyLayout) {
  const ReplyCapture capture;
  HttpRequest request = capture.request("GET", "/x");
  const jsonrec::Value value = jsonrec::make_object({
      {"list", jsonrec::Value(jsonrec::Array{jsonrec::Value(std::uint64_t{1}),
                                             jsonrec::Value(jsonrec::Object{})})},
      {"empty", jsonrec::Value(jsonrec::Array{})},
      {"text", jsonrec::Value("caf\xC3\xA9/\x1F")},
  });
  respond_ok(request, value);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 200);
  EXPECT_EQ(capture.last().body,
            "{\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    1,\n"
            "    {}\n"
            "  ],\n"
            "  \"text\": \"caf\xC3\xA9/\\u001f\"\n"
            "}");
}

}  // namespace
}  // namespace relay
