/*
 * Tests reading a POST body into a request record in two steps. A failed read or invalid UTF-8
 * gives an "unable to read request body" message. JSON that does not fit the record gives an
 * "invalid json body" message ending in a line and column.
 */
#include "routes/request_body.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

HttpRequest post_with_body(std::string body) {
  HttpRequest request;
  request.method = "POST";
  request.target = "/sessions/s/join";
  request.body = std::move(body);
  return request;
}

TEST(RequestBody, JoinBodyIsReadInTwoStepsWithTheirMessages) {
  struct Case {
    std::string body;
    std::string error;  // "" when accepted
  };
  // Columns count characters on the line. The missing token is reported at 33, the closing brace,
  // and the trailing x at 47. An empty body reports column 0, and a leading byte-order mark is not
  // skipped but refused as JSON.
  const Case cases[] = {
      {R"({"participant_id":"p","role":"r","token":"t"})", ""},
      {"{\"participant_id\":\"p\xFF\",\"role\":\"r\",\"token\":\"t\"}",
       "unable to read request body: stream did not contain valid UTF-8"},
      {"\xEF\xBB\xBF{}", "invalid json body: expected value at line 1 column 1"},
      {"", "invalid json body: EOF while parsing a value at line 1 column 0"},
      {R"({"participant_id":"p","role":"r"})",
       "invalid json body: missing field `token` at line 1 column 33"},
      {R"({"participant_id":"p","role":"r","token":"t"} x)",
       "invalid json body: trailing characters at line 1 column 47"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto request = read_join_request(post_with_body(c.body));
    EXPECT_EQ(request ? std::string() : request.error(), c.error);
  }
}

TEST(RequestBody, BodyTheServerCouldNotReadIsRefusedWithTheReadersText) {
  HttpRequest request = post_with_body(R"({"participant_id":"p","role":"r","token":"t"})");
  // A read error set on the request wins over a body that would otherwise be accepted.
  request.body_error = "bad chunk";
  const auto join = read_join_request(request);
  ASSERT_FALSE(join.has_value());
  EXPECT_EQ(join.error(), "unable to read request body: bad chunk");
}

TEST(RequestBody, AcceptedJoinBodyKeepsItsTextsAsSent) {
  // Spaces, empty texts and dots reach the record as sent, with no trimming or checking.
  const auto request =
      read_join_request(post_with_body(R"({"participant_id":" p ","role":"","token":"a.b"})"));
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_EQ(request->participant_id, " p ");
  EXPECT_EQ(request->role, "");
  EXPECT_EQ(request->token, "a.b");
}

TEST(RequestBody, OtherRecordsUseTheSameSteps) {
  // The shared reader takes any record reader. An empty array is refused by its length against the
  // record's seven fields, not by its type.
  const auto transfer = read_request_body(post_with_body("[]"), read_create_transfer_request);
  ASSERT_FALSE(transfer.has_value());
  EXPECT_EQ(transfer.error(),
            "invalid json body: invalid length 0, expected struct CreateTransferRequest with 7 "
            "elements at line 1 column 2");
}

}  // namespace
}  // namespace relay
