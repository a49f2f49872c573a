// Handler-level tests of listing and recording file-transfer requests.
#include "routes/transfer_routes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/record.hpp>
#include <test_support/scoped_environment.hpp>

#include "process/timestamp.hpp"
#include "sessions/api_records.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/request_capture.hpp"
#include "support/session_store_setup.hpp"

namespace relay {
namespace {

// Signing secret of every grant here; the fixture installs it as the grant secret for each test.
constexpr std::string_view kTransferRouteSecret = "route-test-secret";

// Written by the record writer from CreateTransferRequest, so field names and order follow that
// record. The file name and direction are fixed, and size_bytes defaults to 2048.
std::string transfer_body(std::string_view transfer_id, std::string_view participant_id,
                          std::string_view role, std::string_view token,
                          std::uint64_t size_bytes = 2048) {
  return jsonrec::to_json_text(
      CreateTransferRequest{std::string(transfer_id), std::string(participant_id),
                            std::string(role), "report.pdf", "to-device", size_bytes,
                            std::string(token)},
      jsonrec::Layout::compact);
}

// Ids in list order, so a whole list compares in one check.
std::vector<std::string> transfer_ids(const std::vector<RelayTransfer>& transfers) {
  std::vector<std::string> ids;
  for (const RelayTransfer& transfer : transfers) ids.push_back(transfer.transfer_id);
  return ids;
}

// Each test gets a fresh store holding only s1 and a scoped secret, and the handlers are called
// directly.
class TransferRoutesTest : public ::testing::Test {
 protected:
  TransferRoutesTest() { put_session(store, "s1"); }

  HttpReply post(std::string_view session_id, const std::string& body) {
    const std::string target = "/sessions/" + std::string(session_id) + "/transfers";
    HttpRequest request = capture.request("POST", target, body);
    handle_create_transfer(request, store, session_id);
    return capture.last();
  }

  HttpReply list(std::string_view session_id) {
    const std::string target = "/sessions/" + std::string(session_id) + "/transfers";
    HttpRequest request = capture.request("GET", target);
    handle_list_transfers(request, store, session_id);
    return capture.last();
  }

  // Grants technician p1 the file-transfer capability alone, matching the role and participant the
  // tests put in the body.
  static std::string good_token() {
    return grant_for(kTransferRouteSecret, "s1", "p1", "technician", {"file-transfer"});
  }

  std::size_t stored_count() { return stored_session(store, "s1").transfers.size(); }

  const test_support::ScopedEnvironment secret{
      grant_secret_environment(std::string(kTransferRouteSecret))};
  SessionStore store;
  const ReplyCapture capture;
};

TEST_F(TransferRoutesTest, ListOfANewSessionIsEmpty) {
  const HttpReply reply = list("s1");
  EXPECT_EQ(reply.status, 200);
  // An empty list is answered as exactly [], with no layout whitespace.
  EXPECT_EQ(reply.body, "[]");
}

TEST_F(TransferRoutesTest, ListOfAnUnknownSessionAnswers404) {
  const HttpReply reply = list("s9");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(error_message(reply.body), "session not found");
}

TEST_F(TransferRoutesTest, PostRecordsTheRequestAndAnswersTheWholeList) {
  const std::uint64_t before = unix_seconds_now();
  // 2^64 − 1 checks that size_bytes survives the round trip at the top of its range.
  const HttpReply reply =
      post("s1", transfer_body("t1", "p1", "technician", good_token(), 18446744073709551615u));
  const std::uint64_t after = unix_seconds_now();
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto listed = jsonrec::read_json<std::vector<RelayTransfer>>(reply.body);
  ASSERT_TRUE(listed.has_value()) << listed.error().display();
  ASSERT_EQ(listed->size(), 1u);
  const RelayTransfer& transfer = listed->front();
  EXPECT_EQ(transfer.transfer_id, "t1");
  EXPECT_EQ(transfer.file_name, "report.pdf");
  EXPECT_EQ(transfer.direction, "to-device");
  EXPECT_EQ(transfer.size_bytes, 18446744073709551615u);
  // The new record is in the requested status, and requested_at is decimal Unix seconds between
  // before and after.
  EXPECT_EQ(transfer.status, "requested");
  const std::uint64_t requested_at = std::stoull(transfer.requested_at);
  EXPECT_GE(requested_at, before);
  EXPECT_LE(requested_at, after);
  // The requester, its role and its grant are not part of the stored record.
  EXPECT_EQ(reply.body.find("participant_id"), std::string::npos) << reply.body;
  EXPECT_EQ(reply.body.find("token"), std::string::npos) << reply.body;

  // Listing answers byte for byte what the post answered.
  EXPECT_EQ(list("s1").body, reply.body);
}

TEST_F(TransferRoutesTest, ARepeatedTransferIdIsStoredAgainInArrivalOrder) {
  ASSERT_EQ(post("s1", transfer_body("t1", "p1", "technician", good_token())).status, 200);
  ASSERT_EQ(post("s1", transfer_body("t2", "p1", "technician", good_token())).status, 200);
  const HttpReply reply = post("s1", transfer_body("t1", "p1", "technician", good_token()));
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto listed = jsonrec::read_json<std::vector<RelayTransfer>>(reply.body);
  ASSERT_TRUE(listed.has_value()) << listed.error().display();
  // A repeated transfer_id is appended rather than merged, and the list keeps arrival order.
  EXPECT_EQ(transfer_ids(*listed), (std::vector<std::string>{"t1", "t2", "t1"}));
  EXPECT_EQ(list("s1").body, reply.body);
}

TEST_F(TransferRoutesTest, AnUnknownSessionAnswers404WhateverTheToken) {
  // Unlike signals, the session is looked up before the grant, so even a token with no dot gets
  // 404 rather than 401.
  for (const std::string& token :
       {grant_for(kTransferRouteSecret, "s9", "p1", "technician", {"file-transfer"}),
        std::string("garbage")}) {
    SCOPED_TRACE(token);
    const HttpReply reply = post("s9", transfer_body("t1", "p1", "technician", token));
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(error_message(reply.body), "session not found");
  }
}

TEST_F(TransferRoutesTest, RefusedRequestsAnswerTheirMessageAndStoreNothing) {
  // Body refusals answer 400 and grant refusals answer 401. The grant must name the body's
  // participant and role, and capability names match case-sensitively, so File-Transfer does not
  // count. Messages are matched by prefix.
  const struct {
    const char* why;
    std::string body;
    int status;
    std::string_view message;
  } cases[] = {
      {"not UTF-8", "\xC3", 400, "unable to read request body: stream did not contain valid UTF-8"},
      {"size as a string",
       R"({"transfer_id":"t","participant_id":"p1","role":"technician","file_name":"f",)"
       R"("direction":"d","size_bytes":"1","token":"x"})",
       400, "invalid json body: invalid type: "},
      {"role differs from the grant", transfer_body("t1", "p1", "device", good_token()), 401,
       "grant role mismatch"},
      {"participant differs", transfer_body("t1", "p2", "technician", good_token()), 401,
       "grant participant mismatch"},
      {"expired",
       transfer_body(
           "t1", "p1", "technician",
           grant_for(kTransferRouteSecret, "s1", "p1", "technician", {"file-transfer"}, kLongAgo)),
       401, "grant expired"},
      {"no file-transfer capability",
       transfer_body("t1", "p1", "technician",
                     grant_for(kTransferRouteSecret, "s1", "p1", "technician",
                               {"signal", "control", "File-Transfer"})),
       401, "grant missing file-transfer capability"},
      {"no dot", transfer_body("t1", "p1", "technician", "garbage"), 401,
       "invalid grant token format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const HttpReply reply = post("s1", c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(error_message(reply.body).starts_with(c.message)) << error_message(reply.body);
  }
  EXPECT_EQ(stored_count(), 0u);
}

TEST_F(TransferRoutesTest, TheGrantIsCheckedForTheRoleTheBodyNamesWithoutOtherTries) {
  // The grant is checked only against the role the body names. An operator grant passes as
  // operator but fails when the body says technician, since no other roles are tried as the signal
  // route tries them.
  const std::string token =
      grant_for(kTransferRouteSecret, "s1", "p7", "operator", {"file-transfer"});
  EXPECT_EQ(post("s1", transfer_body("t1", "p7", "operator", token)).status, 200);
  EXPECT_EQ(post("s1", transfer_body("t2", "p7", "technician", token)).status, 401);
  EXPECT_EQ(stored_count(), 1u);
}

}  // namespace
}  // namespace relay
