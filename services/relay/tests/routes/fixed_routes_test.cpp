/*
 * Calls the readiness and capabilities handlers directly on captured requests and checks the
 * single 200 reply each one writes. Readiness is matched with a regex because its timestamp
 * changes: it must be a decimal string without a leading zero, so 0 or an empty value fails.
 * Capabilities is compared as exact pretty text, which fixes the four entries' order and their
 * wording.
 */
#include "routes/fixed_routes.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/request_capture.hpp"

namespace relay {
namespace {

TEST(FixedRoutes, ReadinessNamesTheServiceAndTheTime) {
  const ReplyCapture capture;
  HttpRequest request = capture.request("GET", "/readyz");
  handle_readiness(request);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 200);
  // Besides the timestamp, the regex fixes the key order and the two-space layout.
  EXPECT_TRUE(std::regex_match(
      capture.last().body,
      std::regex("\\{\n  \"ok\": true,\n  \"service\": \"imbrix\",\n  \"readiness\": \"ready\",\n"
                 "  \"timestamp\": \"[1-9][0-9]*\"\n\\}")))
      << capture.last().body;
}

TEST(FixedRoutes, CapabilitiesAreTheFourEntriesInOrder) {
  const ReplyCapture capture;
  HttpRequest request = capture.request("GET", "/capabilities");
  handle_capabilities(request);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 200);
  EXPECT_EQ(
      capture.last().body,
      "[\n"
      "  {\n"
      "    \"name\": \"signal-broker\",\n"
      "    \"purpose\": \"Coordinates technician, customer, and agent signaling for attended "
      "sessions.\"\n"
      "  },\n"
      "  {\n"
      "    \"name\": \"presence-registry\",\n"
      "    \"purpose\": \"Tracks active session participants and their current role within the "
      "relay.\"\n"
      "  },\n"
      "  {\n"
      "    \"name\": \"audit-fanout\",\n"
      "    \"purpose\": \"Prepares session lifecycle events for upstream audit ingestion.\"\n"
      "  },\n"
      "  {\n"
      "    \"name\": \"signal-queue\",\n"
      "    \"purpose\": \"Buffers ordered offer, answer, candidate, and control messages per "
      "session.\"\n"
      "  }\n"
      "]");
}

}  // namespace
}  // namespace relay
