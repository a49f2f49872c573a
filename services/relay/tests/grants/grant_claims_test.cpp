/*
 * Tests read_session_grant_claims, which takes claims either as a JSON object keyed by field name
 * or as a five-element array in field order, and refuses any other text with a parser message
 * naming the fault.
 */
#include "grants/grant_claims.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace relay {
namespace {

// Keys the claims do not declare, including nested values like "n", are skipped rather than
// refused.
TEST(GrantClaims, ReadsObjectFormIgnoringUndeclaredKeys) {
  const auto claims = read_session_grant_claims(
      R"({"iss":"issuer","sessionId":"s1","participantId":"p1","role":"device",)"
      R"("capabilities":["control","signal"],"expiresAt":"2030-01-01T00:00:00Z","n":[1,{}]})");
  ASSERT_TRUE(claims.has_value()) << claims.error().display();
  EXPECT_EQ(claims->sessionId, "s1");
  EXPECT_EQ(claims->participantId, "p1");
  EXPECT_EQ(claims->role, "device");
  EXPECT_EQ(claims->capabilities, (std::vector<std::string>{"control", "signal"}));
  EXPECT_EQ(claims->expiresAt, "2030-01-01T00:00:00Z");
}

// Array elements map by position: session id, participant id, role, capabilities, expiry; an empty
// capability list is allowed.
TEST(GrantClaims, ReadsArrayFormInDeclarationOrder) {
  const auto claims = read_session_grant_claims(
      R"(["s1","p1","customer",[],"2030-01-01T00:00:00Z"])");
  ASSERT_TRUE(claims.has_value()) << claims.error().display();
  EXPECT_EQ(claims->sessionId, "s1");
  EXPECT_EQ(claims->participantId, "p1");
  EXPECT_EQ(claims->role, "customer");
  EXPECT_TRUE(claims->capabilities.empty());
  EXPECT_EQ(claims->expiresAt, "2030-01-01T00:00:00Z");
}

// Refused: a missing or repeated field, a wrong type, a four-element array, empty input, text
// after the value, and bytes that are not UTF-8.
TEST(GrantClaims, RefusesTextsThatAreNotClaims) {
  const struct {
    std::string json;
    std::string message;
  } cases[] = {
      {R"({"sessionId":"s1","participantId":"p1","role":"r","expiresAt":"x"})",
       "missing field `capabilities`"},
      {R"({"sessionId":"s1","sessionId":"s2"})", "duplicate field `sessionId`"},
      {R"({"sessionId":"s1","participantId":"p1","role":"r","capabilities":"control",)"
       R"("expiresAt":"x"})",
       "invalid type: string \"control\", expected a sequence"},
      {R"(["s1","p1","r",[]])",
       "invalid length 4, expected struct SessionGrantClaims with 5 elements"},
      {"", "EOF while parsing a value"},
      {R"(["s1","p1","r",[],"x"] x)", "trailing characters"},
      {"[\"s\xff\",\"p1\",\"r\",[],\"x\"]", "invalid unicode code point"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto claims = read_session_grant_claims(c.json);
    ASSERT_FALSE(claims.has_value());
    // Messages are compared exactly, so rewording the reader's errors breaks these cases.
    EXPECT_EQ(claims.error().message, c.message);
  }
}

}  // namespace
}  // namespace relay
