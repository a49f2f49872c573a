// Hostile and broken clients against the real binary: malformed heads, framing that could
// smuggle a request, unreadable bodies, bodies sent to routes that read none, and the
// descriptor limit.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <test_support/relay_process.hpp>

#include "support/http_test_client.hpp"
#include "support/listening_relay_test.hpp"

namespace relay {
namespace {

using test_support::RelayOptions;

// The body must match exactly: a two-space indent, keys in the order error, ok, timestamp, and a
// timestamp in quotes made of digits with no leading zero. The message goes in as regex text, so
// the messages used here contain no regex metacharacters.
std::regex error_body_of(const std::string& message) {
  return std::regex("\\{\n  \"error\": \"" + message +
                    "\",\n  \"ok\": false,\n  \"timestamp\": \"[1-9][0-9]*\"\n\\}");
}

// Builds on ListeningRelayTest, which supplies relay_, connect() and start().
class HostileClients : public ListeningRelayTest {
 protected:
  // The reply must be a 400 with `message` that closes the connection, and nothing may follow.
  void expect_refusal_then_close(HttpTestConnection& connection, const std::string& message) {
    const auto reply = connection.read_response();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status_line, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(reply->header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(reply->header("Connection"), "close");
    EXPECT_TRUE(std::regex_match(reply->body, error_body_of(message))) << reply->body;
    // The server closes right after the refusal, so no bytes that followed the bad request, such
    // as a smuggled second request, are ever served.
    EXPECT_TRUE(connection.closed_by_server());
  }

  void expect_status(HttpTestConnection& connection, int status) {
    const auto reply = connection.read_response();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status, status);
  }
};

// For example, a count of 2 gives "X-0: y\r\nX-1: y\r\n", which is 2 distinct header lines.
std::string many_headers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "X-" + std::to_string(i) + ": y\r\n";
  return text;
}

TEST_F(HostileClients, MalformedRequestsGet400WithTheirMessageAndTheConnectionCloses) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // A complete GET appended after a body whose framing is refused; the close checked after each
  // refusal shows it was never answered.
  const std::string smuggled = format_request("GET", "/healthz");
  // Malformed syntax gives "invalid request head". Oversized heads give "request head too large".
  // Bad or conflicting lengths give "invalid content length". Any transfer coding other than
  // chunked alone, or chunked together with a length or from HTTP/1.0, is refused as "invalid
  // transfer encoding", even on routes that read no body.
  const Case cases[] = {
      {"bad request line", "GARBAGE\r\n\r\n", "invalid request head"},
      {"CR alone before the request line", "\rGET /healthz HTTP/1.1\r\n\r\n",
       "invalid request head"},
      {"bad header name", "GET /healthz HTTP/1.1\r\nBad Name: x\r\n\r\n", "invalid request head"},
      {"bad version", "GET /healthz HTTP/9\r\n\r\n", "invalid request head"},
      {"100 KB header", "GET /healthz HTTP/1.1\r\nX: " + std::string(100'000, 'a') + "\r\n\r\n",
       "request head too large"},
      {"10,000 headers", "GET /healthz HTTP/1.1\r\n" + many_headers(10'000) + "\r\n",
       "request head too large"},
      {"1 MB target", "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n",
       "request head too large"},
      {"folded header line", "GET /healthz HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n",
       "invalid request head"},
      {"folded 4.1 KB header line",
       "GET /healthz HTTP/1.1\r\nX-A: " + std::string(4100, 'a') + "\r\n\tb\r\n\r\n",
       "invalid request head"},
      {"folded transfer encoding",
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding:\r\n chunked\r\n\r\n0\r\n\r\n",
       "invalid request head"},
      {"negative length", "POST /sessions HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
       "invalid content length"},
      {"overflowing length",
       "POST /sessions HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       "invalid content length"},
      {"two different lengths",
       "POST /sessions HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
       "invalid content length"},
      {"length then chunked",
       "POST /sessions HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
       "invalid transfer encoding"},
      {"chunked then length",
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n",
       "invalid transfer encoding"},
      {"gzip then length",
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\n",
       "invalid transfer encoding"},
      {"gzip smuggling a request",
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n" + smuggled,
       "invalid transfer encoding"},
      {"chunked, identity smuggling a request",
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding: chunked, identity\r\n\r\n" + smuggled,
       "invalid transfer encoding"},
      {"gzip then chunked in two fields",
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n",
       "invalid transfer encoding"},
      {"gzip on a route without a body",
       "GET /healthz HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n" + smuggled,
       "invalid transfer encoding"},
      {"chunked from an HTTP/1.0 client",
       "POST /sessions HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
       "invalid transfer encoding"},
      {"chunked from an HTTP/1.0 client on a route without a body",
       "GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n" +
           smuggled,
       "invalid transfer encoding"},
      {"bad chunk size on a body route",
       "POST /sessions HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       "unable to read request body: bad chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto connection = connect();
    ASSERT_TRUE(connection.send(c.bytes).has_value());
    expect_refusal_then_close(connection, c.message);
  }
  // None of it reached the store.
  const auto list = send_request(relay_->port, "GET", "/sessions");
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_NE(list->body.find("\"sessions\": []"), std::string::npos) << list->body;
}

TEST_F(HostileClients, BodyCutShortIsRefusedWithTheReadersText) {
  auto connection = connect();
  // Declares 100 body bytes but sends only the 13-byte fragment.
  ASSERT_TRUE(connection
                  .send("POST /sessions HTTP/1.1\r\nContent-Length: 100\r\n\r\n"
                        R"({"session_id")")
                  .has_value());
  // Half-closing tells the relay no more bytes will come, so its reader fails at once and does not
  // wait for the missing 87.
  connection.shutdown_send();
  expect_refusal_then_close(connection, "unable to read request body: partial message");
}

TEST_F(HostileClients, SoundFramingAndRawTargetsAreStillAccepted) {
  auto connection = connect();
  const std::string body = R"({"session_id":"s1","technician_id":"t","device_id":"d"})";
  std::ostringstream chunked;
  // The coding name "Chunked" is matched without regard to case. std::hex stays set on the stream,
  // so both sizes print in hex: the 55-byte body splits into chunks of 10 ("a") and 45 ("2d").
  chunked << "POST /sessions HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n"
          << std::hex << 10 << "\r\n"
          << body.substr(0, 10) << "\r\n"
          << body.size() - 10 << "\r\n"
          << body.substr(10) << "\r\n0\r\n\r\n";
  ASSERT_TRUE(connection.send(chunked.str()).has_value());
  expect_status(connection, 200);
  // Two equal Content-Length fields are accepted, unlike the "two different lengths" case, which
  // is refused.
  ASSERT_TRUE(connection
                  .send(format_request("GET", "/sessions/s1/transfers", {},
                                       {"Content-Length: 0", "Content-Length: 0"}))
                  .has_value());
  expect_status(connection, 200);
  // A target with raw non-ASCII bytes is routed and not refused; no such session exists, so the
  // answer is 404.
  ASSERT_TRUE(
      connection.send(format_request("GET", "/sessions/\xC3\xA9t\xC3\xA9/transfers")).has_value());
  expect_status(connection, 404);
}

TEST_F(HostileClients, RoutesWithoutABodyAnswerAtTheHeadAndDropTheBody) {
  struct Case {
    const char* what;
    std::string head;
    // Sent only after the reply, which shows the relay answered from the head alone.
    std::string body;  // sent only after the reply came
    int status;
  };
  const std::string json = R"({"session_id":"dropped","technician_id":"t","device_id":"d"})";
  // The body bytes form a complete session-creating request, so the test can tell whether they
  // were ever run as one.
  const std::string pretending =
      format_request("POST", "/sessions", json);  // a request's bytes as a body
  // HEAD has no /healthz route here, so it gets 404.
  const Case cases[] = {
      {"GET with a length", "GET /healthz HTTP/1.1\r\nContent-Length: 50\r\n\r\n",
       std::string(50, 'z'), 200},
      {"POST to no route",
       "POST /nowhere HTTP/1.1\r\nContent-Length: " + std::to_string(pretending.size()) +
           "\r\n\r\n",
       pretending, 404},
      {"chunked GET", "GET /sessions HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "5\r\nabcde\r\n0\r\n\r\n", 200},
      {"HEAD with a length", "HEAD /healthz HTTP/1.1\r\nContent-Length: 3\r\n\r\n", "abc", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto connection = connect();
    ASSERT_TRUE(connection.send(c.head).has_value());
    // A HEAD reply carries no body, so none is read.
    const auto reply = connection.read_response(c.head.starts_with("HEAD"));
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status, c.status);
    // The body ends where its framing says; what follows is the next request.
    ASSERT_TRUE(connection.send(c.body + format_request("GET", "/readyz")).has_value());
    const auto next = connection.read_response();
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_EQ(next->status, 200);
    EXPECT_NE(next->body.find("\"readiness\": \"ready\""), std::string::npos) << next->body;
  }
  // The name "dropped" being absent shows that the POST placed inside a body never ran.
  const auto list = send_request(relay_->port, "GET", "/sessions");
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(list->body.find("dropped"), std::string::npos) << list->body;
}

TEST_F(HostileClients, EndlessChunkLineOrTrailerIsCutOffInsteadOfHeldInMemory) {
  // Far beyond what the relay holds of a line, and never ended by one.
  const std::string endless(300 * 1024, 'a');
  const std::string json = R"({"session_id":"endless","technician_id":"t","device_id":"d"})";
  std::ostringstream whole_chunk;
  // On the body routes a complete chunk comes first, so the overflow happens while reading past
  // valid data.
  whole_chunk << std::hex << json.size() << "\r\n" << json << "\r\n";
  const std::string get_head = "GET /healthz HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string post_head = "POST /sessions HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    bool reads_body;
  };
  const Case cases[] = {
      {"chunk extension on a route without a body", get_head + "1;" + endless, false},
      {"trailer on a route without a body", get_head + "0\r\nX-Trailer: " + endless, false},
      {"chunk extension on a body route", post_head + whole_chunk.str() + "1;" + endless, true},
      {"trailer on a body route", post_head + whole_chunk.str() + "0\r\nX-Trailer: " + endless,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto connection = connect();
    ASSERT_TRUE(connection.send(c.bytes).has_value());
    // A body route reads before answering, so it refuses. A route without a body has already
    // answered, and it only drops the connection when it fails to frame the body.
    if (c.reads_body) {
      expect_refusal_then_close(connection, "unable to read request body: buffer overflow");
    } else {
      // Answered at its head; the body it then fails to frame ends the connection.
      expect_status(connection, 200);
      EXPECT_TRUE(connection.closed_by_server());
    }
  }
  const auto list = send_request(relay_->port, "GET", "/sessions");
  ASSERT_TRUE(list.has_value()) << list.error();
  // The session name "endless" being absent shows that a body route refused even after reading its
  // complete first chunk.
  EXPECT_EQ(list->body.find("endless"), std::string::npos) << list->body;
}

TEST_F(HostileClients, LargeBodyOnAHealthCheckIsNotWaitedFor) {
  // 64 MiB, sent in 64 pieces of 1 MiB each after the reply has already come.
  constexpr std::size_t kBodyBytes = 64 << 20;
  auto connection = connect();
  ASSERT_TRUE(connection
                  .send("GET /healthz HTTP/1.1\r\nContent-Length: " + std::to_string(kBodyBytes) +
                        "\r\n\r\n")
                  .has_value());
  expect_status(connection, 200);
  const std::string piece(1 << 20, 'z');
  for (std::size_t sent = 0; sent < kBodyBytes; sent += piece.size()) {
    ASSERT_TRUE(connection.send(piece).has_value());
  }
  // This second request is read and answered on the same connection, so the body was discarded by
  // its declared length and not treated as requests.
  ASSERT_TRUE(connection.send(format_request("GET", "/healthz")).has_value());
  expect_status(connection, 200);
}

TEST_F(HostileClients, ExpectContinueOnARouteWithoutABodyGetsTheReplyAndAClose) {
  auto connection = connect();
  // The client asks for 100-continue and then never sends its 50 bytes.
  ASSERT_TRUE(connection
                  .send("GET /healthz HTTP/1.1\r\nContent-Length: 50\r\n"
                        "Expect: 100-continue\r\n\r\n")
                  .has_value());
  const auto reply = connection.read_response();
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->status, 200);
  // Closing the connection means the body that was never sent cannot be awaited or mistaken for
  // the next request.
  EXPECT_EQ(reply->header("Connection"), "close");
  EXPECT_TRUE(connection.closed_by_server());
}

// "Max open files" of /proc/{pid}/limits: the soft and the hard limit as printed.
std::string open_files_limits(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (line.starts_with("Max open files")) {
      std::istringstream fields(line.substr(std::string("Max open files").size()));
      std::string soft;
      std::string hard;
      fields >> soft >> hard;
      return soft + " " + hard;
    }
  }
  return "";
}

// The relay starts with a soft limit of 16 and a hard limit of 128, and it must raise the soft one
// to 128 on its own.
TEST_F(HostileClients, SoftDescriptorLimitIsRaisedToTheHardOne) {
  constexpr std::uint64_t kSoft = 16;
  constexpr std::uint64_t kHard = 128;
  constexpr int kConnections = 48;  // three times the soft limit
  // Drops the fixture's relay so that one can be started with these limits.
  relay_.reset();
  RelayOptions options;
  options.open_files = kSoft;
  options.open_files_hard = kHard;
  start(std::move(options));
  EXPECT_EQ(open_files_limits(relay_->process.pid()), "128 128");
  std::vector<HttpTestConnection> connections;
  // All 48 are opened before any request so they are held at the same time, which is more than 16
  // descriptors could serve.
  for (int i = 0; i < kConnections; ++i) connections.push_back(connect());
  for (HttpTestConnection& connection : connections) {
    ASSERT_TRUE(connection.send(format_request("GET", "/healthz")).has_value());
    expect_status(connection, 200);
  }
}

}  // namespace
}  // namespace relay
