/*
 * Runs the curl-backed HttpClient against a local FakeHttpServer, which replays queued responses
 * and records every request it receives. A status is checked separately by check_status and the
 * body is read afterwards by read_body. Failures therefore come in three kinds, send errors,
 * status errors and body errors, each with its own message and causes. Proxy cases set environment
 * variables for a single scope to show which proxy carries a request and that the path reaches the
 * server as typed.
 */
#include "http/curl_http_client.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <test_support/scoped_environment.hpp>

#include "support/fake_http_server.hpp"
#include "support/fake_socks_proxy.hpp"
#include "util/os_error.hpp"

namespace console {
namespace {

using console_test::FakeHttpServer;
using std::chrono::milliseconds;

// Short limits keep the time-out cases quick; they are never asserted on.
constexpr HttpLimits kTestLimits{milliseconds(300), milliseconds(300)};

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // The server must be running before any request. A failed ASSERT here stops the test before
  // client_ is used.
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    Result<std::unique_ptr<HttpClient>> made = make_curl_http_client(kTestLimits);
    ASSERT_TRUE(made) << made.error().message;
    client_ = std::move(*made);
  }

  std::string url(const std::string& path) const { return server_.base_url() + path; }

  // Sends a GET to a path on the fake server, using the short test limits.
  Result<HttpReply> get(const std::string& path) { return http_get(*client_, url(path)); }

  FakeHttpServer server_;
  std::unique_ptr<HttpClient> client_;
};

// The recorded request shows exactly what the client sent. A GET must carry neither a User-Agent
// nor a Content-Type.
TEST_F(CurlHttpClientTest, GetReturnsStatusAndBodyAndAddsNoHeaderOfItsOwn) {
  server_.add_response(console_test::json_reply(200, R"({"sessions":[]})"));

  Result<HttpReply> reply = get("/sessions");

  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(read_body(std::move(*reply)), std::string(R"({"sessions":[]})"));
  std::vector<console_test::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/sessions");
  EXPECT_EQ(requests[0].header("User-Agent"), std::nullopt);
  EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
}

TEST_F(CurlHttpClientTest, PostSendsTheBodyAsJsonWithoutUserAgent) {
  server_.add_response(console_test::json_reply(200, "[]"));
  const std::string body = R"({"participant_id":"tech-1","role":"technician","token":"t"})";

  Result<HttpReply> reply = http_post_json(*client_, url("/sessions/s-1/join"), body);

  ASSERT_TRUE(reply) << reply.error().message;
  std::vector<console_test::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/sessions/s-1/join");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), std::nullopt);
}

// The 2 MiB body is large, yet no Expect header may appear. The client sends the body straight
// away instead of waiting for the server to agree, and the whole body must arrive.
TEST_F(CurlHttpClientTest, LargePostIsSentWholeWithoutAskingToContinue) {
  server_.add_response(console_test::json_reply(200, "[]"));
  const std::string body = R"({"payload":")" + std::string(2 * 1024 * 1024, 'A') + R"("})";

  ASSERT_TRUE(http_post_json(*client_, url("/sessions/s-1/signals"), body));

  std::vector<console_test::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Expect"), std::nullopt);
  EXPECT_EQ(requests[0].body, body);
}

// One client serves both requests, so the POST's body and Content-Type must not carry over into
// the GET that follows.
TEST_F(CurlHttpClientTest, AGetAfterAPostCarriesNothingOfThePost) {
  server_.add_response(console_test::json_reply(200, "[]"));
  server_.add_response(console_test::json_reply(200, "[]"));

  ASSERT_TRUE(http_post_json(*client_, url("/a"), "{}"));
  ASSERT_TRUE(get("/b"));

  std::vector<console_test::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].header("Content-Type"), std::nullopt);
}

// An error status still gives a successful reply with that status. Only check_status turns it into
// an error naming the class, the code with its reason phrase and the full request URL.
TEST_F(CurlHttpClientTest, ErrorStatusGivesTheStatusErrorWithTheRequestUrl) {
  struct Case {
    int status;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {404, "HTTP status client error (404 Not Found) for url ("},
      {401, "HTTP status client error (401 Unauthorized) for url ("},
      {500, "HTTP status server error (500 Internal Server Error) for url ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server_.add_response(console_test::json_reply(c.status, R"({"error":"session not found"})"));

    Result<HttpReply> reply = get("/sessions/missing/join");

    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, c.status);
    Result<void> checked = check_status(*reply);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), make_error(c.expected_prefix + url("/sessions/missing/join") + ")"));
  }
}

// The redirect is followed on its own: the server records two requests, and the caller sees only
// the final 200 reply.
TEST_F(CurlHttpClientTest, FollowsARedirectToTheFinalReply) {
  server_.add_response(console_test::redirect(url("/elsewhere")));
  server_.add_response(console_test::json_reply(200, "moved here"));

  Result<HttpReply> reply = get("/sessions");

  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(read_body(std::move(*reply)), std::string("moved here"));
  std::vector<console_test::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/elsewhere");
}

// Existing percent escapes, %2F included, are sent unchanged, so an encoded slash never becomes a
// real separator. Only a literal space is encoded, as %20.
TEST_F(CurlHttpClientTest, IdsGoIntoThePathAsTypedWithBlanksPercentEncoded) {
  const struct {
    const char* path;
    const char* target;
  } cases[] = {
      {"/sessions/a%20b/signals", "/sessions/a%20b/signals"},
      {"/sessions/a b/signals", "/sessions/a%20b/signals"},
      {"/sessions/a%2Fb/join", "/sessions/a%2Fb/join"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server_.add_response(console_test::json_reply(200, "[]"));
    Result<HttpReply> reply = get(c.path);
    ASSERT_TRUE(reply) << reply.error().message;
    std::vector<console_test::RecordedRequest> requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, c.target);
  }
}

// A relative path, an empty string, a URL with no scheme and an unsupported scheme all give
// "builder error" with exactly one cause. The server records nothing.
TEST_F(CurlHttpClientTest, UnusableUrlIsABuilderErrorAndNothingIsSent) {
  const std::string cases[] = {
      "/sessions",
      "",
      "127.0.0.1:" + std::to_string(server_.port()) + "/sessions",  // no scheme
      "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/sessions",
  };
  for (const std::string& bad_url : cases) {
    SCOPED_TRACE(bad_url);
    Result<HttpReply> reply = http_get(*client_, bad_url);

    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "builder error");
    EXPECT_EQ(reply.error().causes.size(), 1u);
  }
  EXPECT_TRUE(server_.requests().empty());
}

// The URL is built before the server stops, so it names a port that now refuses connections. The
// last cause is the OS text for ECONNREFUSED.
TEST_F(CurlHttpClientTest, RefusedConnectionIsASendError) {
  const std::string refused_url = url("/sessions");
  server_.stop();

  Result<HttpReply> reply = http_get(*client_, refused_url);

  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "error sending request for url (" + refused_url + ")");
  ASSERT_FALSE(reply.error().causes.empty());
  EXPECT_EQ(reply.error().causes.back(), os_error_text(ECONNREFUSED));
}

TEST_F(CurlHttpClientTest, ConnectionClosedBeforeAnyReplyIsASendError) {
  server_.add_response(console_test::close_without_reply());

  Result<HttpReply> reply = get("/sessions");

  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "error sending request for url (" + url("/sessions") + ")");
  ASSERT_FALSE(reply.error().causes.empty());
}

// The same client and server, for the tests that wait out a limit in real time.
class CurlHttpClientRealTime : public CurlHttpClientTest {};

// No head arrives within the 300 ms limit, so the request fails as a send error whose only cause
// is "operation timed out".
TEST_F(CurlHttpClientRealTime, NoReplyWithinTheHeadLimitIsASendTimeOut) {
  server_.add_response(console_test::never_reply());

  Result<HttpReply> reply = get("/sessions");

  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), make_error("error sending request for url (" + url("/sessions") + ")",
                                      {"operation timed out"}));
}

// The head arrives, so the reply itself succeeds. The stall shows up only when read_body waits for
// the rest of the body, and it surfaces as a decoding error.
TEST_F(CurlHttpClientRealTime, BodyStallingAfterTheHeadIsABodyTimeOut) {
  server_.add_response(console_test::stall_body(200, R"({"sig)", 100));

  Result<HttpReply> reply = get("/sessions");

  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 200);
  Result<std::string> body = read_body(std::move(*reply));
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error(), make_error("error decoding response body", {"operation timed out"}));
}

// The server announces 100 bytes, sends the five characters of {"sig and then closes. The 95 in
// the cause is 100 minus those 5.
TEST_F(CurlHttpClientTest, ConnectionLostDuringTheBodyIsABodyError) {
  server_.add_response(console_test::cut_body(200, R"({"sig)", 100));

  Result<HttpReply> reply = get("/sessions");

  ASSERT_TRUE(reply) << reply.error().message;
  Result<std::string> body = read_body(std::move(*reply));
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error(), make_error("request or response body error",
                                     {"transfer closed with 95 bytes remaining to read"}));
}

// With http_proxy pointing at the fake server and both no_proxy spellings empty, the request goes
// to the proxy. Its target is the absolute URL, so the unresolvable host is never looked up.
TEST_F(CurlHttpClientTest, SendsThroughTheProxyNamedInTheEnvironment) {
  const test_support::ScopedEnvironment proxy(
      {{"http_proxy", server_.base_url()}, {"no_proxy", ""}, {"NO_PROXY", ""}});
  server_.add_response(console_test::json_reply(200, "via proxy"));

  Result<HttpReply> reply = http_get(*client_, "http://relay.example.invalid/sessions");

  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(read_body(std::move(*reply)), std::string("via proxy"));
  std::vector<console_test::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "http://relay.example.invalid/sessions");
}

// The proxy the console chose is final: the library must not drop it by its own reading of
// no_proxy, whose entries it understands differently (it takes "127.0.0.1/" as that address).
TEST_F(CurlHttpClientTest, TheProxyChosenByTheConsoleIsNotOverruledByTheLibrary) {
  // A second server stands in as the real destination. Reaching it directly would mean the proxy
  // was bypassed, so it must end with no requests.
  FakeHttpServer relay;
  ASSERT_TRUE(relay.start());
  for (const char* no_proxy : {"127.0.0.1/", "127.0.0.1/x", "other.example, 127.0.0.1/"}) {
    SCOPED_TRACE(no_proxy);
    const test_support::ScopedEnvironment proxy(
        {{"http_proxy", server_.base_url()}, {"no_proxy", no_proxy}, {"NO_PROXY", std::nullopt}});
    server_.add_response(console_test::json_reply(200, "via proxy"));
    // The proxy must see the absolute target exactly as built, including its non-ASCII bytes.
    const std::string target = relay.base_url() + "/sessions/s\xc3\xa9/signals";

    Result<HttpReply> reply = http_get(*client_, target);

    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(read_body(std::move(*reply)), std::string("via proxy"));
    std::vector<console_test::RecordedRequest> requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, target);
  }
  EXPECT_TRUE(relay.requests().empty());
}

// A SOCKS proxy only tunnels the connection: the request line must carry the path as typed,
// whether the name is resolved here or by the proxy.
TEST_F(CurlHttpClientTest, ThroughASocksProxyIdsStillGoIntoThePathAsTyped) {
  console_test::FakeSocksProxy socks;
  ASSERT_TRUE(socks.start(server_.port()));
  // socks5 resolves the name locally, so an IP is used. SOCKS5H, in capitals, leaves resolution to
  // the proxy, so the invalid host name is never resolved here.
  const struct {
    std::string proxy;
    std::string host;
  } cases[] = {
      {"socks5://127.0.0.1:" + std::to_string(socks.port()), "127.0.0.1"},
      {"SOCKS5H://127.0.0.1:" + std::to_string(socks.port()), "relay.example.invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxy);
    // http_proxy is removed so that all_proxy alone picks the SOCKS proxy.
    const test_support::ScopedEnvironment proxy(
        {{"all_proxy", c.proxy}, {"no_proxy", ""}, {"NO_PROXY", ""}, {"http_proxy", std::nullopt}});
    server_.add_response(console_test::json_reply(200, "[]"));
    // The tunnel count is taken first so each row checks for exactly one new tunnel.
    const std::size_t tunnels_before = socks.connect_requests().size();

    Result<HttpReply> reply =
        http_get(*client_, "http://" + c.host + ":" + std::to_string(server_.port()) +
                               "/sessions/s\xc3\xa9 %41+b/signals?participant_id=jos\xc3\xa9");

    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(socks.connect_requests().size(), tunnels_before + 1);
    std::vector<console_test::RecordedRequest> requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    // Only the space becomes %20. The existing %41, the plus sign, the non-ASCII bytes and the
    // query string all pass through unchanged.
    EXPECT_EQ(requests.back().target,
              "/sessions/s\xc3\xa9%20%41+b/signals?participant_id=jos\xc3\xa9");
  }
}

}  // namespace
}  // namespace console
