/*
 * Tests the builders of signal payloads and the check for capture frame data, writing each built
 * value in compact form and comparing the text. Times become whole Unix seconds, clamped at zero.
 * Control payloads are small objects written with sorted keys. A frame is found only for an exact
 * kind whose payload object has a string dataBase64 member.
 */
#include "records/signal_payloads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include <json_records/writer.hpp>

namespace console {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// Compact layout gives one exact text per value, so payloads can be compared as strings.
std::string compact(const jsonrec::Value& value) {
  return jsonrec::to_json(value, jsonrec::Layout::compact);
}

// Fractions are dropped, so 1700000000 s plus 999 ms is still 1700000000. Any time before the
// epoch, even half a second, gives 0 rather than a negative number. The capture request payload
// carries the same text as a string under requestedAt.
TEST(SignalPayloads, RequestTimeIsWholeSecondsAndZeroBeforeTheEpoch) {
  struct Case {
    system_clock::duration since_epoch;
    const char* expected;
  };
  const Case cases[] = {
      {seconds(0), "0"},
      {seconds(1700000000), "1700000000"},
      {seconds(1700000000) + milliseconds(999), "1700000000"},
      {milliseconds(-500), "0"},
      {seconds(-1), "0"},
      {seconds(-86400 * 365), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const system_clock::time_point now(c.since_epoch);
    EXPECT_EQ(unix_seconds_text(now), c.expected);
    EXPECT_EQ(compact(capture_request_payload(now)),
              std::string(R"({"requestedAt":")") + c.expected + R"("})");
  }
}

// Integers at both ends of the 32-bit range are written exactly. Button and text values keep their
// spaces, case and empty form, with only JSON escaping applied.
TEST(SignalPayloads, ControlPayloadsAreCompactWithSortedKeysAndTextsUnchanged) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    jsonrec::Value payload;
    const char* expected;
  };
  const Case cases[] = {
      {mouse_move_payload(-5, 7), R"({"x":-5,"y":7})"},
      {mouse_move_payload(kMin, kMax), R"({"x":-2147483648,"y":2147483647})"},
      {mouse_click_payload("left"), R"({"button":"left"})"},
      {mouse_click_payload(" Right "), R"({"button":" Right "})"},
      {key_text_payload(""), R"({"text":""})"},
      {key_text_payload("a \"quoted\"\nline"), R"({"text":"a \"quoted\"\nline"})"},
      {key_press_payload("Enter"), R"({"key":"Enter"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(compact(c.payload), c.expected);
  }
}

// A frame needs the kind to equal capture.frame exactly (case and a trailing space both matter),
// the payload to be an object, and its dataBase64 to be a string. Extra keys are ignored and an
// empty string still counts; anything else yields nullptr.
TEST(SignalPayloads, OnlyACaptureFrameWithAStringDataBase64HoldsAFrame) {
  auto object = [](jsonrec::Value data) {
    return jsonrec::Value(jsonrec::make_object({{"dataBase64", std::move(data)}}));
  };
  struct Case {
    const char* kind;
    jsonrec::Value payload;
    const char* expected;  // nullptr: no frame
  };
  const Case cases[] = {
      {"capture.frame", object("AAEC"), "AAEC"},
      {"capture.frame", object(""), ""},
      {"capture.frame",
       jsonrec::make_object(
           {{"dataBase64", "AA=="}, {"fileName", "x.png"}, {"w", std::uint64_t{4}}}),
       "AA=="},
      {"Capture.Frame", object("AAEC"), nullptr},
      {"capture.frame ", object("AAEC"), nullptr},
      {"capture.request", object("AAEC"), nullptr},
      {"capture.frame", object(std::uint64_t{12}), nullptr},
      {"capture.frame", object(nullptr), nullptr},
      {"capture.frame", jsonrec::make_object({{"data", "AAEC"}}), nullptr},
      {"capture.frame", jsonrec::Value("AAEC"), nullptr},
      {"capture.frame", jsonrec::Value(nullptr), nullptr},
      {"capture.frame", jsonrec::Array{object("AAEC")}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + compact(c.payload));
    const std::string* data = capture_frame_data(c.kind, c.payload);
    if (c.expected == nullptr) {
      EXPECT_EQ(data, nullptr);
    } else {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(*data, c.expected);
    }
  }
}

}  // namespace
}  // namespace console
