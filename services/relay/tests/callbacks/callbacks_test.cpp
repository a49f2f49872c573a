#include "callbacks/callbacks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "process/timestamp.hpp"
#include "support/recording_callback_sender.hpp"

namespace relay {
namespace {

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

constexpr std::string_view kApiBase = "http://platform.test/api";

class CallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(errors_.get(), nullptr); }

  std::string api_url(const std::string& route) const { return std::string(kApiBase) + route; }

  std::shared_ptr<RecordingCallbackSender> sender_ = std::make_shared<RecordingCallbackSender>();
  CallbackConfig config_{std::string(kApiBase), "s3cret", sender_};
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
  const auto& posts = sender_->posts;
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].url, api_url("/remote/sessions/s1/participants/connect"));
  EXPECT_EQ(posts[0].json_body, R"({"participantId":"p1","role":"technician"})");
  EXPECT_EQ(posts[1].url, api_url("/remote/sessions/s1/participants/disconnect"));
  EXPECT_EQ(posts[1].json_body, R"({"participantId":"p2","role":"customer"})");
  for (const RecordedPost& post : posts) {
    EXPECT_EQ(post.secret, "s3cret");
    EXPECT_EQ(post.secret_base_url, kApiBase);
  }
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(CallbacksTest, RecordingCallbacksSendAStorageKeyStampedWithTheCurrentSecond) {
  const std::uint64_t before = unix_seconds_now();
  notify_recording_start(config_, "s1", errors_.get());
  notify_recording_complete(config_, "s1", errors_.get());
  const std::uint64_t after = unix_seconds_now();
  const auto& posts = sender_->posts;
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].url, api_url("/remote/sessions/s1/recordings/start"));
  EXPECT_TRUE(is_recording_body(posts[0].json_body, "sessions/s1/recordings/live-", before, after))
      << posts[0].json_body;
  EXPECT_EQ(posts[1].url, api_url("/remote/sessions/s1/recordings/complete-active"));
  EXPECT_TRUE(
      is_recording_body(posts[1].json_body, "sessions/s1/recordings/completed-", before, after))
      << posts[1].json_body;
  EXPECT_EQ(posts[1].secret, "s3cret");
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(CallbacksTest, InsertsIdsIntoTheUrlUnescaped) {
  notify_participant_change(config_, "a%2Fb", "p%20x", "r", "connect", errors_.get());
  notify_recording_start(config_, "s%3F1", errors_.get());
  const auto& posts = sender_->posts;
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].url, api_url("/remote/sessions/a%2Fb/participants/connect"));
  EXPECT_EQ(posts[0].json_body, R"({"participantId":"p%20x","role":"r"})");
  EXPECT_EQ(posts[1].url, api_url("/remote/sessions/s%3F1/recordings/start"));
  EXPECT_NE(posts[1].json_body.find("sessions/s%3F1/recordings/live-"), std::string::npos);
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

// Runs every callback with the sender failing with `description` and checks each one's line.
void expect_failure_lines(RecordingCallbackSender& sender, const CallbackConfig& config,
                          const std::string& description) {
  sender.failure = description;
  for (const CallbackCase& c : kCallbacks) {
    SCOPED_TRACE(c.name + " failing with " + description);
    CapturedStream errors;
    c.call(config, errors.get());
    EXPECT_EQ(errors.text(), c.line_start + description + "\n");
  }
}

TEST_F(CallbacksTest, ErrorStatusPrintsTheCallbacksFailureLineWithTheStatusError) {
  expect_failure_lines(*sender_, config_,
                       "HTTP status client error (404 Not Found) for url (" +
                           api_url("/remote/sessions/s1/participants/connect") + ")");
  sender_->failure = "HTTP status server error (502 Bad Gateway) for url (x)";
  notify_participant_change(config_, "s1", "p1", "device", "disconnect", errors_.get());
  EXPECT_EQ(errors_.text(),
            "relay callback participant disconnect failed: HTTP status server error (502 Bad "
            "Gateway) for url (x)\n");
}

TEST_F(CallbacksTest, ASuccessfulPostPrintsNothing) {
  for (const CallbackCase& c : kCallbacks) c.call(config_, errors_.get());
  EXPECT_EQ(sender_->posts.size(), 3u);
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(CallbacksTest, ThePlatformsTextInAFailureLineIsEscaped) {
  // A platform's Location comes back inside the sender's error as the platform sent it.
  sender_->failure =
      "invalid redirect location (/next\x1B[2J\xFF\xC2\x85\rrelay callback forged): refused";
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
  expect_failure_lines(
      *sender_, config_,
      "Timeout was reached: Operation timed out after 200 milliseconds with 0 bytes received");
}

// The callbacks hand an unusable base or secret on as they are; the sender's refusal is printed.
TEST_F(CallbacksTest, UnusableBaseOrSecretReachesTheSenderAsItIsAndItsRefusalIsPrinted) {
  struct Setting {
    std::string api_base;
    std::string secret;
    std::string refusal;
  };
  const Setting settings[] = {
      {"", "s3cret", "invalid url (/remote/sessions/s1/recordings/start): Bad scheme"},
      {config_.api_base, "s3cret\nx-injected: 1", "invalid x-relay-secret header value"},
      {config_.api_base, "s3cret\x01", "invalid x-relay-secret header value"},
  };
  for (const Setting& setting : settings) {
    const CallbackConfig config{setting.api_base, setting.secret, sender_};
    expect_failure_lines(*sender_, config, setting.refusal);
    ASSERT_EQ(sender_->posts.size(), std::size(kCallbacks));
    for (std::size_t i = 0; i < std::size(kCallbacks); ++i) {
      SCOPED_TRACE(kCallbacks[i].name + " with base [" + setting.api_base + "]");
      EXPECT_EQ(sender_->posts[i].url, setting.api_base + kCallbacks[i].route);
      EXPECT_EQ(sender_->posts[i].secret, setting.secret);
      EXPECT_EQ(sender_->posts[i].secret_base_url, setting.api_base);
    }
    sender_->posts.clear();
  }
}

TEST_F(CallbacksTest, AnEmptySecretIsHandedOnEmpty) {
  const CallbackConfig config{config_.api_base, "", sender_};
  notify_participant_change(config, "s1", "p1", "technician", "connect", errors_.get());
  ASSERT_EQ(sender_->posts.size(), 1u);
  EXPECT_EQ(sender_->posts[0].secret, "");
  EXPECT_EQ(errors_.text(), "");
}

TEST(CallbacksDeathTest, AFailureLineThatCannotBeWrittenEndsTheRelay) {
  auto sender = std::make_shared<RecordingCallbackSender>();
  sender->failure = "invalid url (/remote/sessions/s1/recordings/complete-active): Bad scheme";
  const CallbackConfig config{"", "s3cret", sender};
  // The stream is open for reading only.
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
