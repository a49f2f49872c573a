/*
 * Tests the CallbackClient made by build_callback_client against FakePlatform, a local HTTP server
 * that records every request, its headers and the connection it came on. The fixture starts the
 * platform and builds a client with a ten-second limit before each test. The tests cover the
 * headers sent, which final statuses count as success and how errors are worded, following
 * redirects, reuse of one connection, resetting options between posts, and refusing bad secrets,
 * URLs and schemes before anything is sent. The standalone tests cover timeouts, a closed port, a
 * reply body that never finishes, and a large body.
 */
#include "callback_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fake_platform.hpp"

namespace relay {
namespace {

using std::chrono::milliseconds;

// Generous, so that only the tests that set their own shorter limit can time out.
constexpr milliseconds kTestLimit{10000};
const std::string kBody = R"({"participantId":"p1","role":"technician"})";

class CallbackClientTest : public ::testing::Test {
 protected:
  // ASSERT here ends the test when the platform cannot start or the client cannot be built. The
  // build error is printed.
  void SetUp() override {
    ASSERT_TRUE(platform_.start());
    auto built = build_callback_client(kTestLimit);
    ASSERT_TRUE(built) << built.error();
    client_ = *built;
  }

  std::string url(const std::string& path) const { return platform_.base_url() + path; }

  // Proves that nothing earlier reached the platform: a good post afterwards must be the first
  // request, on the first connection (connections are accepted in arrival order).
  void expect_nothing_sent_before_next_post() {
    ASSERT_TRUE(client_->post_json(url("/after"), "s", kBody));
    const auto requests = platform_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/after");
    // One accepted connection shows that nothing earlier even opened a connection, including one
    // that sent no request.
    EXPECT_EQ(platform_.accepted_connections(), 1u);
  }

  FakePlatform platform_;
  std::shared_ptr<CallbackClient> client_;
};

TEST_F(CallbackClientTest, PostsTheBodyWithSecretJsonTypeAndAcceptButNoUserAgent) {
  ASSERT_TRUE(
      client_->post_json(url("/api/remote/sessions/s1/participants/connect"), "s3cret", kBody));
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/remote/sessions/s1/participants/connect");
  EXPECT_EQ(request.body, kBody);
  EXPECT_EQ(request.header("x-relay-secret"), "s3cret");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("accept"), "*/*");
  EXPECT_EQ(request.header("user-agent"), std::nullopt);
  EXPECT_EQ(request.header("expect"), std::nullopt);
}

// The header is sent even with an empty value. A secret of two spaces arrives empty because
// surrounding blanks are not part of a header value, while inner tabs, inner spaces and UTF-8
// bytes arrive unchanged.
TEST_F(CallbackClientTest, SendsTheSecretHeaderEvenWhenItsValueIsEmptyOrBlank) {
  struct Case {
    std::string secret;
    std::string received;  // blanks around a header value are not part of it
  };
  const Case cases[] = {
      {"", ""}, {"  ", ""}, {"a\tb", "a\tb"}, {"caf\xC3\xA9", "caf\xC3\xA9"}, {"a b", "a b"}};
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("secret [" + c.secret + "]");
    ASSERT_TRUE(client_->post_json(url("/secret"), c.secret, kBody));
    // Waits until the platform has recorded this request before reading the last one.
    ASSERT_TRUE(platform_.wait_for_requests(++sent, kTestLimit));
    EXPECT_EQ(platform_.requests().back().header("x-relay-secret"), c.received);
  }
}

TEST_F(CallbackClientTest, FinalStatusDecidesSuccessAndNamesTheErrorStatus) {
  struct Case {
    unsigned status;
    std::string error;  // empty: success
  };
  const std::string target = url("/status");
  // Only 400 to 599 fail; 3xx and 600 count as success. The reason phrase appears only for codes
  // it knows, so 470, 499 and 599 show the bare number.
  const Case cases[] = {
      {200, ""},
      {201, ""},
      {204, ""},
      {304, ""},
      {399, ""},
      {400, "HTTP status client error (400 Bad Request) for url (" + target + ")"},
      {404, "HTTP status client error (404 Not Found) for url (" + target + ")"},
      {470, "HTTP status client error (470) for url (" + target + ")"},
      {499, "HTTP status client error (499) for url (" + target + ")"},
      {500, "HTTP status server error (500 Internal Server Error) for url (" + target + ")"},
      {503, "HTTP status server error (503 Service Unavailable) for url (" + target + ")"},
      {599, "HTTP status server error (599) for url (" + target + ")"},
      {600, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    platform_.set_response(respond_status(c.status));
    const auto posted = client_->post_json(target, "s", kBody);
    if (c.error.empty()) {
      EXPECT_TRUE(posted) << posted.error();
    } else {
      ASSERT_FALSE(posted);
      EXPECT_EQ(posted.error(), c.error);
    }
  }
}

// A redirect from /start to /moved is followed, and the post is judged on the reply from /moved.
TEST_F(CallbackClientTest, FollowsARedirectAndJudgesTheFinalReply) {
  platform_.set_response("/start", redirect_to("/moved"));
  ASSERT_TRUE(client_->post_json(url("/start"), "s", kBody));
  auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/moved");

  // /start still redirects, so the 404 comes from /moved, and the error names /moved, not /start.
  platform_.set_response("/moved", respond_status(404));
  const auto posted = client_->post_json(url("/start"), "s", kBody);
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error(),
            "HTTP status client error (404 Not Found) for url (" + url("/moved") + ")");
}

// Neither a 404 nor a 100000-byte body closes the connection: all four posts must arrive on
// connection 1.
TEST_F(CallbackClientTest, ReusesOneConnectionAcrossPostsWhateverTheReply) {
  platform_.set_response("/second", respond_status(404));
  platform_.set_response("/third", FakeResponse{200, {}, std::string(100000, 'x'), {}});
  ASSERT_TRUE(client_->post_json(url("/first"), "s", kBody));
  ASSERT_FALSE(client_->post_json(url("/second"), "s", kBody));
  ASSERT_TRUE(client_->post_json(url("/third"), "s", kBody));
  ASSERT_TRUE(client_->post_json(url("/fourth"), "s", kBody));
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(platform_.accepted_connections(), 1u);
  for (const RecordedRequest& request : requests) EXPECT_EQ(request.connection, 1u);
}

// The second post has a different target, body and empty secret, so anything left over from the
// first post would show in the recorded request.
TEST_F(CallbackClientTest, ResetsRequestOptionsBetweenPosts) {
  ASSERT_TRUE(client_->post_json(url("/one"), "first", R"({"a":1})"));
  ASSERT_TRUE(client_->post_json(url("/two"), "", "{}"));
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/two");
  EXPECT_EQ(requests[1].body, "{}");
  EXPECT_EQ(requests[1].header("x-relay-secret"), "");
}

TEST_F(CallbackClientTest, UnusableSecretOrUrlFailsBeforeAnythingIsSent) {
  struct Case {
    std::string url;  // appended to the platform's base unless it starts with '!'
    std::string secret;
    std::string error_start;
  };
  // Control bytes in the secret (LF, CR, NUL, BEL, DEL) are refused. So are URLs with no scheme or
  // host, a space, or a NUL byte.
  const Case cases[] = {
      {"/x", "line\nfeed", "invalid x-relay-secret header value"},
      {"/x", "carriage\rreturn", "invalid x-relay-secret header value"},
      {"/x", std::string("nul\0byte", 8), "invalid x-relay-secret header value"},
      {"/x", "bell\x07", "invalid x-relay-secret header value"},
      {"/x", "delete\x7F", "invalid x-relay-secret header value"},
      {"!", "s", "invalid url (): "},
      {"!/remote/sessions/s1/recordings/start", "s",
       "invalid url (/remote/sessions/s1/recordings/start): "},
      {"!127.0.0.1/x", "s", "invalid url (127.0.0.1/x): "},
      {"/a b", "s", "invalid url ("},
      {std::string("/nul\0byte", 9), "s", "invalid url ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("url [" + c.url + "] secret [" + c.secret + "]");
    // A leading '!' means the rest is used as the whole URL; otherwise the path is joined to the
    // platform's base URL.
    const std::string full = c.url.starts_with('!') ? c.url.substr(1) : url(c.url);
    const auto posted = client_->post_json(full, c.secret, kBody);
    ASSERT_FALSE(posted);
    EXPECT_TRUE(posted.error().starts_with(c.error_start)) << posted.error();
  }
  // After all ten refusals the platform must have seen nothing.
  expect_nothing_sent_before_next_post();
}

TEST_F(CallbackClientTest, RefusesSchemesOtherThanHttp) {
  const std::string address = "127.0.0.1:" + std::to_string(platform_.port());
  // Both go to the live platform's own port, so only the scheme check can refuse them.
  for (const std::string& target : {"ftp://" + address + "/x", "telnet://" + address}) {
    SCOPED_TRACE(target);
    const auto posted = client_->post_json(target, "s", kBody);
    ASSERT_FALSE(posted);
    // The error starts with curl's own message for the error code.
    EXPECT_TRUE(posted.error().starts_with(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)))
        << posted.error();
  }
  expect_nothing_sent_before_next_post();
}

TEST(CallbackClient, TimesOutWhenThePlatformAnswersTooLate) {
  FakePlatform platform;
  ASSERT_TRUE(platform.start());
  // The platform holds its reply for 20 s while the client allows 200 ms.
  platform.set_response(respond_after(milliseconds(20000)));
  auto client = build_callback_client(milliseconds(200));
  ASSERT_TRUE(client) << client.error();
  const auto posted = (*client)->post_json(platform.base_url() + "/slow", "s", kBody);
  ASSERT_FALSE(posted);
  EXPECT_TRUE(posted.error().starts_with(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)))
      << posted.error();
  // The request still reached the platform; only the reply came too late.
  EXPECT_EQ(platform.requests().size(), 1u);
}

TEST(CallbackClient, ReportsTheTransportErrorWhenNothingListens) {
  std::string base;
  {
    // The platform is destroyed at the end of this block, so the port it used has no listener when
    // the client posts.
    FakePlatform closed;
    ASSERT_TRUE(closed.start());
    base = closed.base_url();
  }
  auto client = build_callback_client(kTestLimit);
  ASSERT_TRUE(client) << client.error();
  const auto posted = (*client)->post_json(base + "/x", "s", kBody);
  ASSERT_FALSE(posted);
  EXPECT_TRUE(posted.error().starts_with(curl_easy_strerror(CURLE_COULDNT_CONNECT)))
      << posted.error();
}

// Answers one connection with a complete head whose body never finishes, and holds the
// connection open until destroyed.
class StallingBodyServer {
 public:
  // Binds port 0 on loopback so the system picks a free port, which getsockname then reads back.
  StallingBodyServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting down the listener wakes an accept that got no client. Setting done_ then lets serve
  // stop waiting, and join waits for it to close the connection.
  ~StallingBodyServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    finished_.notify_all();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stall"; }

 private:
  void serve() {
    // Returns when the destructor shut the listener before any client connected.
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::string request;
    char buffer[4096];
    // The head and the small JSON body of the callback.
    while (request.find("}") == std::string::npos) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    // The head promises 100 body bytes but only 3 follow, so the body never completes.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    std::unique_lock<std::mutex> lock(mutex_);
    // Holds the connection open until the destructor sets done_, or for at most 30 s.
    finished_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; });
    ::close(connection);
  }

  int listener_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
};

// The body never finishes while the server holds the connection for up to 30 s. Success within the
// 5 s limit therefore shows the client judged the 200 status without waiting for the rest of the
// body.
TEST(CallbackClient, JudgesTheStatusWithoutWaitingForASlowBody) {
  StallingBodyServer server;
  auto client = build_callback_client(milliseconds(5000));
  ASSERT_TRUE(client) << client.error();
  const auto posted = (*client)->post_json(server.url(), "s", kBody);
  EXPECT_TRUE(posted) << posted.error();
}

// A body of just over 2 MiB must arrive whole, with no Expect header asking to continue.
TEST_F(CallbackClientTest, SendsALargeBodyWithoutAskingToContinue) {
  const std::string large = "{\"participantId\":\"" + std::string(2 * 1024 * 1024, 'p') + "\"}";
  const auto posted = client_->post_json(platform_.base_url() + "/large", "s", large);
  ASSERT_TRUE(posted) << posted.error();
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, large);
  EXPECT_EQ(requests[0].header("expect"), std::nullopt);
}

}  // namespace
}  // namespace relay
