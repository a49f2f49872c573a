#include "callbacks/callbacks.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "callbacks/callback_client.hpp"
#include "process/timestamp.hpp"
#include "support/fake_platform.hpp"

namespace relay {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kCallbackLimit{10000};

// A stream in memory standing in for standard error.
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
  ~CapturedStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* get() const { return stream_; }
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

class CallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(errors_.get(), nullptr);
    ASSERT_TRUE(platform_.start());
    config_ = config_with_limit(kCallbackLimit);
  }

  CallbackConfig config_with_limit(milliseconds limit) const {
    auto client = build_callback_client(limit);
    EXPECT_TRUE(client);
    return CallbackConfig{platform_.base_url() + "/api", "s3cret", client ? *client : nullptr};
  }

  std::string api_url(const std::string& route) const {
    return platform_.base_url() + "/api" + route;
  }

  FakePlatform platform_;
  CallbackConfig config_;
  CapturedStream errors_;
};

// True when `body` is the recording body for `key_prefix` + t + ".webm" with t a whole second
// between `before` and `after`.
bool is_recording_body(const std::string& body, const std::string& key_prefix, std::uint64_t before,
                       std::uint64_t after) {
  for (std::uint64_t t = before; t <= after; ++t) {
    if (body == R"({"storageKey":")" + key_prefix + std::to_string(t) + R"(.webm"})") return true;
  }
  return false;
}

TEST_F(CallbacksTest, ParticipantChangePostsIdAndRoleToTheActionRoute) {
  notify_participant_change(config_, "s1", "p1", "technician", "connect", errors_.get());
  notify_participant_change(config_, "s1", "p2", "customer", "disconnect", errors_.get());
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/remote/sessions/s1/participants/connect");
  EXPECT_EQ(requests[0].body, R"({"participantId":"p1","role":"technician"})");
  EXPECT_EQ(requests[1].target, "/api/remote/sessions/s1/participants/disconnect");
  EXPECT_EQ(requests[1].body, R"({"participantId":"p2","role":"customer"})");
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(request.header("x-relay-secret"), "s3cret");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("accept"), "*/*");
    EXPECT_EQ(request.header("user-agent"), std::nullopt);
  }
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(CallbacksTest, RecordingCallbacksSendAStorageKeyStampedWithTheCurrentSecond) {
  const std::uint64_t before = unix_seconds_now();
  notify_recording_start(config_, "s1", errors_.get());
  notify_recording_complete(config_, "s1", errors_.get());
  const std::uint64_t after = unix_seconds_now();
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/api/remote/sessions/s1/recordings/start");
  EXPECT_TRUE(is_recording_body(requests[0].body, "sessions/s1/recordings/live-", before, after))
      << requests[0].body;
  EXPECT_EQ(requests[1].target, "/api/remote/sessions/s1/recordings/complete-active");
  EXPECT_TRUE(
      is_recording_body(requests[1].body, "sessions/s1/recordings/completed-", before, after))
      << requests[1].body;
  EXPECT_EQ(requests[1].header("x-relay-secret"), "s3cret");
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(CallbacksTest, InsertsIdsIntoTheUrlUnescaped) {
  notify_participant_change(config_, "a%2Fb", "p%20x", "r", "connect", errors_.get());
  notify_recording_start(config_, "s%3F1", errors_.get());
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/api/remote/sessions/a%2Fb/participants/connect");
  EXPECT_EQ(requests[0].body, R"({"participantId":"p%20x","role":"r"})");
  EXPECT_EQ(requests[1].target, "/api/remote/sessions/s%3F1/recordings/start");
  EXPECT_NE(requests[1].body.find("sessions/s%3F1/recordings/live-"), std::string::npos);
}

// Each callback with its route and the start of its failure line.
struct CallbackCase {
  std::string name;
  std::function<void(const CallbackConfig&, std::FILE*)> call;
  std::string route;
  std::string line_start;
};

const CallbackCase kCallbacks[] = {
    {"participant",
     [](const CallbackConfig& c, std::FILE* f) {
       notify_participant_change(c, "s1", "p1", "device", "connect", f);
     },
     "/remote/sessions/s1/participants/connect", "relay callback participant connect failed: "},
    {"recording start",
     [](const CallbackConfig& c, std::FILE* f) { notify_recording_start(c, "s1", f); },
     "/remote/sessions/s1/recordings/start", "relay callback recording start failed: "},
    {"recording completion",
     [](const CallbackConfig& c, std::FILE* f) { notify_recording_complete(c, "s1", f); },
     "/remote/sessions/s1/recordings/complete-active",
     "relay callback recording completion failed: "},
};

TEST_F(CallbacksTest, ErrorStatusPrintsTheCallbacksFailureLineWithTheStatusError) {
  platform_.set_response(respond_status(404));
  for (const CallbackCase& c : kCallbacks) {
    SCOPED_TRACE(c.name);
    CapturedStream errors;
    c.call(config_, errors.get());
    EXPECT_EQ(errors.text(), c.line_start + "HTTP status client error (404 Not Found) for url (" +
                                 api_url(c.route) + ")\n");
  }
  platform_.set_response(respond_status(502));
  notify_participant_change(config_, "s1", "p1", "device", "disconnect", errors_.get());
  EXPECT_EQ(errors_.text(),
            "relay callback participant disconnect failed: HTTP status server error (502 Bad "
            "Gateway) for url (" +
                api_url("/remote/sessions/s1/participants/disconnect") + ")\n");
}

TEST_F(CallbacksTest, RedirectToASuccessfulReplyPrintsNothing) {
  platform_.set_response(redirect_to("/elsewhere"));
  platform_.set_response("/elsewhere", respond_status(200));
  for (const CallbackCase& c : kCallbacks) c.call(config_, errors_.get());
  EXPECT_EQ(platform_.requests().size(), 6u);
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(CallbacksTest, ThePlatformsTextInAFailureLineIsEscaped) {
  // libcurl refuses a url holding a control byte, so the Location comes back in the error.
  platform_.set_response(redirect_to("/next\x1B[2J\xFF\xC2\x85\rrelay callback forged"));
  notify_participant_change(config_, "s1", "p1", "technician", "connect", errors_.get());
  const std::string text = errors_.text();
  EXPECT_TRUE(
      text.starts_with("relay callback participant connect failed: invalid redirect "
                       "location (/next\\u001b[2J\\xFF\\u0085\\u000drelay callback "
                       "forged): "))
      << text;
  EXPECT_EQ(text.find_first_of("\r\n\x1B"), text.size() - 1) << text;
}

TEST_F(CallbacksTest, ATimeOutPrintsTheFailureLineWithTheTimeOutError) {
  platform_.set_response(respond_after(milliseconds(20000)));
  const CallbackConfig quick = config_with_limit(milliseconds(200));
  for (const CallbackCase& c : kCallbacks) {
    SCOPED_TRACE(c.name);
    CapturedStream errors;
    c.call(quick, errors.get());
    const std::string expected_start = c.line_start + curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(errors.text().starts_with(expected_start)) << errors.text();
    EXPECT_TRUE(errors.text().ends_with("\n"));
  }
}

TEST_F(CallbacksTest, UnusableBaseOrSecretPrintsEachFailureLineAndSendsNothing) {
  struct Setting {
    std::string api_base;
    std::string secret;
    std::string description_start;  // "{route}" stands for the callback's route
  };
  const Setting settings[] = {
      {"", "s3cret", "invalid url ({route}): "},
      {config_.api_base, "s3cret\nx-injected: 1", "invalid x-relay-secret header value"},
      {config_.api_base, "s3cret\x01", "invalid x-relay-secret header value"},
  };
  for (const Setting& setting : settings) {
    const CallbackConfig config{setting.api_base, setting.secret, config_.client};
    for (const CallbackCase& c : kCallbacks) {
      SCOPED_TRACE(c.name + " with base [" + setting.api_base + "]");
      CapturedStream errors;
      c.call(config, errors.get());
      std::string description = setting.description_start;
      if (const auto at = description.find("{route}"); at != std::string::npos) {
        description.replace(at, 7, c.route);
      }
      EXPECT_TRUE(errors.text().starts_with(c.line_start + description)) << errors.text();
      EXPECT_TRUE(errors.text().ends_with("\n"));
    }
  }
  notify_recording_start(config_, "after", errors_.get());
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/remote/sessions/after/recordings/start");
  EXPECT_EQ(platform_.accepted_connections(), 1u);
}

TEST_F(CallbacksTest, AnEmptySecretIsSentAsAnEmptyHeader) {
  const CallbackConfig config{config_.api_base, "", config_.client};
  notify_participant_change(config, "s1", "p1", "technician", "connect", errors_.get());
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("x-relay-secret"), "");
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(CallbacksTest, ConsecutiveCallbacksShareOneConnection) {
  notify_participant_change(config_, "s1", "p1", "technician", "connect", errors_.get());
  notify_recording_start(config_, "s1", errors_.get());
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(platform_.accepted_connections(), 1u);
  EXPECT_EQ(requests[0].connection, requests[1].connection);
}

TEST(CallbacksDeathTest, AFailureLineThatCannotBeWrittenEndsTheRelay) {
  auto client = build_callback_client(kCallbackLimit);
  ASSERT_TRUE(client) << client.error();
  // An empty base fails without any traffic; the stream is open for reading only.
  const CallbackConfig config{"", "s3cret", *client};
  std::FILE* unwritable = std::fopen("/dev/null", "r");
  ASSERT_NE(unwritable, nullptr);
  EXPECT_EXIT(notify_recording_complete(config, "s1", unwritable), ::testing::ExitedWithCode(101),
              "");
  std::fclose(unwritable);
}

TEST(CallbackRecords, ParticipantBodyIsCompactWithParticipantIdBeforeRole) {
  struct Case {
    ParticipantCallback body;
    std::string expected;
  };
  const Case cases[] = {
      {{"p1", "technician"}, R"({"participantId":"p1","role":"technician"})"},
      {{"", ""}, R"({"participantId":"","role":""})"},
      {{"a\"b\\c", "line\nbreak\t\x01"},
       R"({"participantId":"a\"b\\c","role":"line\nbreak\t\u0001"})"},
      {{"caf\xC3\xA9", "op/erator"}, "{\"participantId\":\"caf\xC3\xA9\",\"role\":\"op/erator\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(write_participant_callback(c.body), c.expected);
  }
}

TEST(CallbackRecords, RecordingBodyHoldsOnlyTheStorageKey) {
  EXPECT_EQ(write_recording_callback({"sessions/s1/recordings/live-1700000000.webm"}),
            R"({"storageKey":"sessions/s1/recordings/live-1700000000.webm"})");
  EXPECT_EQ(write_recording_callback({"a\"b"}), R"({"storageKey":"a\"b"})");
}

}  // namespace
}  // namespace relay
