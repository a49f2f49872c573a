// The hand-written reply head against the server library's serializer, and what of a reply is
// left to send.
#include "server/outgoing_reply.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http.hpp>

#include "server/error_reply.hpp"

namespace relay {
namespace {

namespace http = boost::beast::http;

// The head as the connection wrote it before it wrote heads by hand.
std::string library_head(unsigned version, std::uint16_t status, const std::string& body,
                         bool keep_alive) {
  http::response<http::span_body<const char>> response;
  response.version(version);
  response.result(status);
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.keep_alive(keep_alive);
  response.body() = http::span_body<const char>::value_type(body.data(), body.size());
  response.prepare_payload();
  http::response_serializer<http::span_body<const char>> serializer(response);
  serializer.split(true);
  std::string head;
  boost::beast::error_code ec;
  while (!ec && !serializer.is_header_done()) {
    serializer.next(ec, [&](boost::beast::error_code&, const auto& buffers) {
      for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
        head.append(static_cast<const char*>(buffer.data()), buffer.size());
      }
      serializer.consume(boost::beast::buffer_bytes(buffers));
    });
  }
  EXPECT_FALSE(ec) << ec.message();
  return head;
}

std::string text_of(const ReplyHead& head) { return std::string(head.bytes.data(), head.size); }

TEST(ReplyHead, MatchesTheLibraryByteForByte) {
  // Every status the relay sends, and a few it may one day.
  const std::uint16_t statuses[] = {
      kStatusOk, kStatusBadRequest, kStatusUnauthorized, kStatusNotFound, 201, 413, 500, 503};
  const std::size_t sizes[] = {0, 1, 9, 10, 65'536, 1'000'000};
  for (const std::uint16_t status : statuses) {
    for (const unsigned version : {10u, 11u}) {
      for (const bool keep_alive : {true, false}) {
        for (const std::size_t size : sizes) {
          SCOPED_TRACE(testing::Message() << status << " HTTP/" << version << " keep-alive "
                                          << keep_alive << ", " << size << " bytes");
          const std::string body(size, 'b');
          EXPECT_EQ(text_of(reply_head(version, status, size, keep_alive)),
                    library_head(version, status, body, keep_alive));
        }
      }
    }
  }
}

TEST(ReplyHead, TheLargestLengthFits) {
  const std::string head = text_of(reply_head(11, 511, std::size_t(-1), false));
  EXPECT_NE(head.find("Content-Length: 18446744073709551615\r\n\r\n"), std::string::npos);
}

TEST(UnsentParts, FollowWhatHasLeftAcrossHeadAndBody) {
  OutgoingReply reply = outgoing_reply(11, false, true, HttpReply{200, "[1, 2]"});
  const std::string head = text_of(reply.head);
  struct Case {
    std::size_t sent;
    std::string head_left;
    std::string body_left;
  };
  const Case cases[] = {
      {0, head, "[1, 2]"},         {head.size() - 1, "\n", "[1, 2]"}, {head.size(), "", "[1, 2]"},
      {head.size() + 4, "", "2]"}, {head.size() + 6, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    reply.sent = c.sent;
    const UnsentParts parts = unsent_parts(reply);
    EXPECT_EQ(parts.head, c.head_left);
    EXPECT_EQ(parts.body, c.body_left);
  }
  EXPECT_EQ(total_bytes(reply), head.size() + 6);
}

TEST(UnsentParts, AReplyToHeadHasItsHeadOnlyWithTheBodysLength) {
  auto shared = std::make_shared<const std::string>("[1, 2]");
  const OutgoingReply reply = outgoing_reply(10, true, true, HttpReply{200, {}, shared});
  const UnsentParts parts = unsent_parts(reply);
  EXPECT_EQ(parts.head, text_of(reply.head));
  EXPECT_EQ(parts.body, "");
  EXPECT_EQ(total_bytes(reply), reply.head.size);
  EXPECT_NE(text_of(reply.head).find("Content-Length: 6\r\n"), std::string::npos);
}

}  // namespace
}  // namespace relay
