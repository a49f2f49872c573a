// The hand-written reply head against the server library's serializer, and sending a reply's
// parts in order whatever the socket takes at a time.
#include "server/outgoing_reply.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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

// A socket pair whose receiving end takes what it is given, a little at a time.
class SentParts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    for (const int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }

  std::string receive_all() {
    std::string got;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(fds_[1], chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) return got;
      got.append(chunk, static_cast<std::size_t>(n));
    }
  }

  int fds_[2] = {-1, -1};
};

TEST_F(SentParts, HeadThenBodyInOrderAcrossPartialSends) {
  const std::string body(3 << 20, 'x');
  OutgoingReply reply = outgoing_reply(11, false, true, HttpReply{200, body});
  const std::string head = text_of(reply.head);
  std::string got;
  // A bounded number of rounds: each one takes what the pair's buffer held.
  for (int round = 0; round < 10'000 && reply.sent < total_bytes(reply); ++round) {
    ASSERT_EQ(send_without_waiting(fds_[0], reply), 0);
    got += receive_all();
  }
  got += receive_all();
  EXPECT_EQ(reply.sent, head.size() + body.size());
  EXPECT_EQ(got, head + body);
}

TEST_F(SentParts, AReplyToHeadSendsItsHeadOnly) {
  auto shared = std::make_shared<const std::string>("[1, 2]");
  OutgoingReply reply = outgoing_reply(10, true, true, HttpReply{200, {}, shared});
  ASSERT_EQ(send_without_waiting(fds_[0], reply), 0);
  const std::string got = receive_all();
  EXPECT_EQ(got, text_of(reply.head));
  EXPECT_NE(got.find("Content-Length: 6\r\n"), std::string::npos);
}

TEST_F(SentParts, AClientThatHasGoneIsAnErrorNotASignal) {
  ::close(fds_[1]);
  fds_[1] = -1;
  OutgoingReply reply = outgoing_reply(11, false, true, HttpReply{200, "{}"});
  EXPECT_EQ(send_without_waiting(fds_[0], reply), EPIPE);
}

}  // namespace
}  // namespace relay
