// The relay's HTTP side, through the real binary: framing, keep-alive, HEAD, 100-continue,
// large bodies, clients that go away, and accept errors that pass.
#include "server/http_server.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <test_support/relay_process.hpp>

#include "support/http_test_client.hpp"
#include "support/listening_relay_test.hpp"

namespace relay {
namespace {

using test_support::RelayOptions;

// A pretty-printed health body with sorted keys and a timestamp string of digits with no leading
// zero, so an empty or zero timestamp does not match.
const std::regex kHealthBody(
    "\\{\n  \"ok\": true,\n  \"service\": \"imbrix\",\n  \"timestamp\": \"[1-9][0-9]*\"\n\\}");

// Padding comes first and is `padding` copies of 'x'. With the default 0 it is an empty string,
// and 12 << 20 makes a body of just over 12 MiB.
std::string create_body(const std::string& session_id, std::size_t padding = 0) {
  return R"({"padding":")" + std::string(padding, 'x') + R"(","session_id":")" + session_id +
         R"(","technician_id":"t","device_id":"d"})";
}

class HttpServerEndToEnd : public ListeningRelayTest {
 protected:
  // Sends one request and reads one response from the same connection. A failed read is recorded
  // and a default HttpResponse is returned, so later checks fail instead of dereferencing an empty
  // result. `head` tells the reader that no body follows the headers.
  HttpResponse exchange(HttpTestConnection& connection, const std::string& request,
                        bool head = false) {
    EXPECT_TRUE(connection.send(request).has_value());
    auto response = connection.read_response(head);
    EXPECT_TRUE(response.has_value()) << response.error();
    return response.value_or(HttpResponse{});
  }
};

TEST_F(HttpServerEndToEnd, ReplyHasStatusLineContentTypeAndLengthOnly) {
  auto connection = connect();
  // The query string must not affect routing: `/healthz?probe=1` is answered as `/healthz`.
  const HttpResponse ok = exchange(connection, format_request("GET", "/healthz?probe=1"));
  EXPECT_EQ(ok.status_line, "HTTP/1.1 200 OK");
  EXPECT_TRUE(std::regex_match(ok.body, kHealthBody)) << ok.body;
  const std::vector<std::pair<std::string, std::string>> ok_headers = {
      {"Content-Type", "application/json; charset=utf-8"},
      {"Content-Length", std::to_string(ok.body.size())}};
  // Comparing the whole list checks both the order and that no other header, such as Connection,
  // is present.
  EXPECT_EQ(ok.headers, ok_headers);

  // Asked on the same connection after a 200, so it also shows that keep-alive continues after a
  // 404.
  const HttpResponse missing = exchange(connection, format_request("GET", "/nowhere"));
  EXPECT_EQ(missing.status_line, "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(
      std::regex_match(missing.body, std::regex("\\{\n  \"error\": \"route not found\",\n  \"ok\": "
                                                "false,\n  \"timestamp\": \"[1-9][0-9]*\"\n\\}")))
      << missing.body;
  const std::vector<std::pair<std::string, std::string>> missing_headers = {
      {"Content-Type", "application/json; charset=utf-8"},
      {"Content-Length", std::to_string(missing.body.size())}};
  EXPECT_EQ(missing.headers, missing_headers);
}

TEST_F(HttpServerEndToEnd, KeepAliveServesSeveralRequestsOnOneConnection) {
  auto connection = connect();
  struct Step {
    std::string request;
    int status;
  };
  // Every step uses one connection, so each reply, the 404s included, must leave it open. Method
  // matching is case-sensitive: `get` is a 404 where `GET` is a 200.
  const Step steps[] = {
      {format_request("GET", "/healthz"), 200},
      {format_request("POST", "/sessions", create_body("s1")), 200},
      {format_request("GET", "/sessions"), 200},
      {format_request("PUT", "/sessions"), 404},
      {format_request("get", "/healthz"), 404},
      {format_request("GET", "/readyz"), 200},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    EXPECT_EQ(exchange(connection, step.request).status, step.status);
  }
}

TEST_F(HttpServerEndToEnd, PipelinedRequestsAreAnsweredInOrder) {
  auto connection = connect();
  // All three requests go out in one send, so the server has to split them itself and answer them
  // in the order they were sent.
  ASSERT_TRUE(connection
                  .send(format_request("GET", "/readyz") + format_request("GET", "/capabilities") +
                        format_request("GET", "/healthz"))
                  .has_value());
  // Each key is looked for in the reply at the same position, so a swapped order fails.
  const char* const first_keys[] = {"\"readiness\"", "\"signal-broker\"", "\"service\""};
  for (const char* key : first_keys) {
    SCOPED_TRACE(key);
    const auto response = connection.read_response();
    ASSERT_TRUE(response.has_value()) << response.error();
    EXPECT_NE(response->body.find(key), std::string::npos) << response->body;
  }
}

TEST_F(HttpServerEndToEnd, EmptyLinesBeforeARequestAreIgnored) {
  struct Step {
    std::string bytes;
    int replies;  // read after sending; each must be a 200 that keeps the connection
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const auto create = [](const std::string& session_id) {
    return format_request("POST", "/sessions", create_body(session_id));
  };
  const std::string ready = format_request("GET", "/readyz");
  // Each case is a sequence of sends. A step with 0 replies sends bytes that must produce nothing
  // on their own, such as a lone CRLF or a CR whose LF arrives with the next request.
  const Case cases[] = {
      {"CRLF after a body, the next request with it", {{create("a") + "\r\n" + ready, 2}}},
      {"CRLF after a body, the next request later", {{create("b") + "\r\n", 1}, {ready, 1}}},
      {"CRLF alone after the reply", {{create("c"), 1}, {"\r\n", 0}, {ready, 1}}},
      {"empty lines, one a bare LF, before the first request", {{"\r\n\n\r\n" + ready, 1}}},
      {"an empty line split after its CR", {{ready, 1}, {"\r", 0}, {"\n" + ready, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto connection = connect();
    for (const Step& step : c.steps) {
      ASSERT_TRUE(connection.send(step.bytes).has_value());
      for (int i = 0; i < step.replies; ++i) {
        const auto reply = connection.read_response();
        ASSERT_TRUE(reply.has_value()) << reply.error();
        EXPECT_EQ(reply->status, 200) << reply->body;
        // No Connection header on any of these replies, matching the header set checked in the
        // first test.
        EXPECT_EQ(reply->header("Connection"), std::nullopt);
      }
    }
  }
}

TEST_F(HttpServerEndToEnd, HeadGetsStatusAndHeadersWithoutABody) {
  auto connection = connect();
  const HttpResponse head = exchange(connection, format_request("HEAD", "/healthz"), true);
  // HEAD on this path is answered as the route's 404, and the headers still describe that reply's
  // body: its type and a nonzero length.
  EXPECT_EQ(head.status_line, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(head.header("Content-Type"), "application/json; charset=utf-8");
  ASSERT_TRUE(head.header("Content-Length").has_value());
  EXPECT_NE(head.header("Content-Length"), "0");
  // Body bytes after the head would be taken for the start of this reply.
  const HttpResponse next = exchange(connection, format_request("GET", "/healthz"));
  EXPECT_EQ(next.status_line, "HTTP/1.1 200 OK");
  EXPECT_TRUE(std::regex_match(next.body, kHealthBody)) << next.body;
}

TEST_F(HttpServerEndToEnd, ExpectContinueGetsTheInterimReplyBeforeTheBody) {
  const std::string body = create_body("big", 4 * 1024 * 1024);
  auto connection = connect();
  const std::string request = format_request(
      "POST", "/sessions", body, {"Content-Type: application/json", "Expect: 100-continue"});
  // The head is the request minus its trailing body. It is sent alone, so the 100 must arrive
  // before any of the roughly 4 MiB body is sent.
  const std::string head = request.substr(0, request.size() - body.size());
  ASSERT_TRUE(connection.send(head).has_value());
  const auto interim = connection.read_response();
  ASSERT_TRUE(interim.has_value()) << interim.error();
  EXPECT_EQ(interim->status, 100);
  ASSERT_TRUE(connection.send(body).has_value());
  const auto reply = connection.read_response();
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->status, 200);
  EXPECT_NE(reply->body.find("\"session_id\": \"big\""), std::string::npos) << reply->body;
}

// Just over 12 MiB in one Content-Length body, which must reach the session handler whole.
TEST_F(HttpServerEndToEnd, BodiesOfManyMegabytesAreReadWhole) {
  auto connection = connect();
  const HttpResponse reply =
      exchange(connection, format_request("POST", "/sessions", create_body("huge", 12 << 20)));
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("\"session_id\": \"huge\""), std::string::npos) << reply.body;
}

TEST_F(HttpServerEndToEnd, ChunksOfManyMegabytesAreReadWhole) {
  const std::string body = create_body("chunky", 8 << 20);
  constexpr std::size_t kChunkBytes = 3 << 20;
  std::ostringstream request;
  request << "POST /sessions HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Just over 8 MiB split into 3 MiB chunks gives two full chunks and one just over 2 MiB, each
  // preceded by its size in hexadecimal.
  for (std::size_t at = 0; at < body.size(); at += kChunkBytes) {
    const std::string chunk = body.substr(at, kChunkBytes);
    request << std::hex << chunk.size() << "\r\n" << chunk << "\r\n";
  }
  // The zero-size chunk and empty trailer end the body.
  request << "0\r\n\r\n";
  auto connection = connect();
  const HttpResponse reply = exchange(connection, request.str());
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("\"session_id\": \"chunky\""), std::string::npos) << reply.body;
}

TEST_F(HttpServerEndToEnd, ConnectionCloseIsHonouredAfterTheReply) {
  auto connection = connect();
  const HttpResponse reply =
      exchange(connection, format_request("GET", "/healthz", {}, {"Connection: close"}));
  EXPECT_EQ(reply.status, 200);
  // After the reply to a `Connection: close` request, the server closes the connection itself.
  EXPECT_TRUE(connection.closed_by_server());
}

TEST_F(HttpServerEndToEnd, ClientsThatLeaveEarlyLeaveTheRelayServing) {
  constexpr int kClients = 20;
  for (int i = 0; i < kClients; ++i) {
    // Gone before the reply: the request is whole, so its change stays.
    auto whole = connect();
    ASSERT_TRUE(
        whole.send(format_request("POST", "/sessions", create_body("gone-" + std::to_string(i))))
            .has_value());
    whole.abort();
    // Gone in the middle of its body: nothing reaches the store.
    auto partial = connect();
    const std::string request = format_request("POST", "/sessions", create_body("partial", 1000));
    // Half of the request covers the head and part of the 1000-byte padding, so the body is never
    // complete.
    ASSERT_TRUE(partial.send(request.substr(0, request.size() / 2)).has_value());
    partial.abort();
  }
  const auto list = send_request(relay_->port, "GET", "/sessions");
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(list->status, 200);
  // No partial session may appear in the list, since none of those bodies ever completed.
  EXPECT_EQ(list->body.find("\"partial\""), std::string::npos);
  // An aborted connection may lose a request that was still unread; most arrive.
  int listed = 0;
  for (int i = 0; i < kClients; ++i) {
    if (list->body.find("\"gone-" + std::to_string(i) + "\"") != std::string::npos) ++listed;
  }
  // Only at least one is required, because an abort can discard a request the server had not yet
  // read.
  EXPECT_GT(listed, 0);
  const auto health = send_request(relay_->port, "GET", "/healthz");
  ASSERT_TRUE(health.has_value()) << health.error();
  EXPECT_EQ(health->status, 200);
}

// Counts entries in /proc/<pid>/fd other than the `.` and `..` entries. Returns 0 when the
// directory cannot be opened.
std::size_t open_descriptors(pid_t pid) {
  std::size_t count = 0;
  DIR* directory = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (directory == nullptr) return 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(directory);
  return count;
}

TEST_F(HttpServerEndToEnd, RunningOutOfDescriptorsDoesNotEndTheRelay) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks open pipes; with no descriptor left they report false errors.
  GTEST_SKIP() << "needs a build without sanitizers";
#endif
  constexpr std::uint64_t kOpenFiles = 16;
  // The default relay is stopped first so that the relay started next runs with the low descriptor
  // limit.
  relay_.reset();
  RelayOptions options;
  options.open_files = kOpenFiles;
  start(options);
  // More connections than descriptors, none of them sending a head.
  std::vector<HttpTestConnection> connections;
  // 24 silent connections against a limit of 16 descriptors, so the relay must close some of them
  // to accept more.
  for (std::uint64_t i = 0; i < kOpenFiles + 8; ++i) connections.push_back(connect());
  // Room is made from the silent ones, the oldest first, and the relay stays within its limit.
  const auto probe = send_request(relay_->port, "GET", "/healthz");
  ASSERT_TRUE(probe.has_value()) << probe.error();
  EXPECT_EQ(probe->status, 200);
  // The first connection opened is the oldest silent one, so it is among the first closed.
  EXPECT_TRUE(connections.front().closed_by_server(std::chrono::seconds(10)));
  // The count includes every descriptor the process holds, not only sockets, and must stay below
  // the limit.
  EXPECT_LT(open_descriptors(relay_->process.pid()), kOpenFiles);
  // Destroying the test connections closes their sockets; the relay must keep answering
  // afterwards.
  connections.clear();
  const auto after = send_request(relay_->port, "GET", "/healthz");
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_EQ(after->status, 200);
}

}  // namespace
}  // namespace relay
