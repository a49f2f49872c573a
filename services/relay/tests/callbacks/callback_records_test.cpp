#include "callbacks/callback_records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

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
