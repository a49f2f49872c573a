/*
 * Tests verify_grant, which checks a signed token step by step: a dot between payload and
 * signature, the signature against the secret, strict base64url decoding of the payload, reading
 * the claims, then session, participant and role, and last the expiry, which must parse and lie
 * strictly after now. The first fixture supplies secret and clock through counting lambdas, so
 * tests see when each is read. The second drives the overload that takes its secret from the
 * process environment and its time from the system clock. Each step fails with its own message,
 * and the failure cases show which step is checked first.
 */
#include "grants/grant_token.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json_records/writer.hpp>
#include <test_support/scoped_environment.hpp>

#include "grants/base64url.hpp"
#include "grants/rfc3339.hpp"
#include "support/grant_test_tokens.hpp"
#include "support/temporary_files.hpp"

namespace relay {
namespace {

constexpr const char* kTokenSecret = "grant-secret";

// Claims for session s1, participant p1 and role technician.
SessionGrantClaims claims(std::string expires_at = "2030-01-01T00:00:00Z") {
  return {"s1", "p1", "technician", {"control", "signal"}, std::move(expires_at)};
}

// A settable secret and clock that count how often the check asks for them.
class GrantTokenTest : public ::testing::Test {
 protected:
  GrantEnvironment environment() {
    // secret and now are read when the lambdas run, not when environment() is called, so a test
    // may change them between checks.
    return {[this] {
              ++secret_lookups;
              return secret;
            },
            [this] {
              ++clock_reads;
              return now;
            }};
  }

  GrantResult verify(const std::string& token) {
    return verify_grant(environment(), token, "s1", "p1", "technician");
  }

  static UtcInstant at(std::string_view rfc3339) { return *parse_rfc3339(rfc3339); }

  std::optional<std::string> secret = kTokenSecret;
  // One second before the default claims' expiry, so the default token is valid.
  UtcInstant now = at("2029-12-31T23:59:59Z");
  int secret_lookups = 0;
  int clock_reads = 0;
};

TEST_F(GrantTokenTest, ValidGrantYieldsItsClaims) {
  const auto result = verify(make_grant_token(kTokenSecret, claims()));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->sessionId, "s1");
  EXPECT_EQ(result->participantId, "p1");
  EXPECT_EQ(result->role, "technician");
  EXPECT_EQ(result->capabilities, (std::vector<std::string>{"control", "signal"}));
  EXPECT_EQ(result->expiresAt, "2030-01-01T00:00:00Z");
  // A successful check reads the secret once and the clock once.
  EXPECT_EQ(secret_lookups, 1);
  EXPECT_EQ(clock_reads, 1);
}

// Even with no secret configured, a dotless token fails on format and the secret is never looked
// up.
TEST_F(GrantTokenTest, TokenWithoutDotFailsBeforeTheSecretIsRead) {
  secret.reset();
  const auto result = verify(base64url_encode(R"({"sessionId":"s1"})"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "invalid grant token format");
  EXPECT_EQ(secret_lookups, 0);
}

// An empty configured secret refuses every token on signature, whether it was signed with the
// empty key or the usual one, while a dotless token still fails on format first.
TEST_F(GrantTokenTest, EmptySecretIsNoSecretAndDotlessTokensStillFailFirstOnFormat) {
  secret = "";
  for (const std::string& key : {std::string(""), std::string(kTokenSecret)}) {
    SCOPED_TRACE("signed with [" + key + "]");
    const auto result = verify(make_grant_token(key, claims()));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "invalid grant signature");
  }
  const auto dotless = verify("no-dot-here");
  ASSERT_FALSE(dotless.has_value());
  EXPECT_EQ(dotless.error(), "invalid grant token format");
}

// Each case breaks one step while every earlier step passes, or breaks several steps to show
// which one is checked first.
struct FailureCase {
  const char* why;
  std::string token;
  std::string message;
  // True makes the case run with the secret unset.
  bool without_secret = false;
};

// A correctly signed payload part that is valid claims but for its '=' padding.
std::string padded_claims_payload() {
  std::string json = jsonrec::to_json_text(claims(), jsonrec::Layout::compact);
  // A JSON text of 3k bytes encodes to exactly 4k characters with no padding, so a blank is added
  // to force a remainder: 3k+1 bytes give 4k+2 characters, then two '=' reach a multiple of four.
  if (json.size() % 3 == 0) json += ' ';
  std::string payload_part = base64url_encode(json);
  while (payload_part.size() % 4 != 0) payload_part += '=';
  return payload_part;
}

std::vector<FailureCase> failure_cases() {
  const std::string good = make_grant_token(kTokenSecret, claims());
  // Everything before the first dot, the part the signature covers.
  const std::string good_payload = good.substr(0, good.find('.'));
  const auto with = [](const char* json) { return make_grant_token(kTokenSecret, json); };
  // A trailing ".x", "=" or line feed lands in the signature part and a leading blank changes the
  // signed payload, so each fails on signature; since the signature is checked before the payload
  // is decoded, a broken payload under a wrong or missing secret also reports the signature.
  return {
      {"empty token", "", "invalid grant token format"},
      {"no secret configured", good, "invalid grant signature", true},
      {"no secret, payload also broken", sign_payload_part(kTokenSecret, "e31"),
       "invalid grant signature", true},
      {"signed with another secret", make_grant_token("other", claims()),
       "invalid grant signature"},
      {"three dot-separated parts", good + ".x", "invalid grant signature"},
      {"padding appended to the signature", good + "=", "invalid grant signature"},
      {"line feed after the signature", good + "\n", "invalid grant signature"},
      {"blank before the token", " " + good, "invalid grant signature"},
      {"empty signature part", good_payload + ".", "invalid grant signature"},
      {"bad signature, payload also broken", "e31." + good.substr(good.find('.') + 1),
       "invalid grant signature"},
      {"padded payload correctly signed", sign_payload_part(kTokenSecret, padded_claims_payload()),
       "invalid grant payload"},
      {"standard alphabet in payload", sign_payload_part(kTokenSecret, "e3+9"),
       "invalid grant payload"},
      {"blank in payload", sign_payload_part(kTokenSecret, "e3 0"), "invalid grant payload"},
      {"one character over", sign_payload_part(kTokenSecret, "e30AB"), "invalid grant payload"},
      {"non-zero trailing bits", sign_payload_part(kTokenSecret, "e31"), "invalid grant payload"},
      {"empty payload correctly signed", sign_payload_part(kTokenSecret, ""),
       "invalid grant json payload"},
      {"empty object", with("{}"), "invalid grant json payload"},
      {"no capabilities",
       with(R"({"sessionId":"s1","participantId":"p1","role":"technician",)"
            R"("expiresAt":"2030-01-01T00:00:00Z"})"),
       "invalid grant json payload"},
      {"text after the claims", with(R"(["s1","p1","technician",[],"2030-01-01T00:00:00Z"]x)"),
       "invalid grant json payload"},
      {"not UTF-8", with("[\"s1\",\"p1\xff\",\"technician\",[],\"2030-01-01T00:00:00Z\"]"),
       "invalid grant json payload"},
      {"other session, wrong participant too",
       with(R"(["s2","p2","technician",[],"2030-01-01T00:00:00Z"])"), "grant session mismatch"},
      {"session id with a trailing blank",
       with(R"(["s1 ","p1","technician",[],"2030-01-01T00:00:00Z"])"), "grant session mismatch"},
      {"participant differing in case, wrong role too",
       with(R"(["s1","P1","device",[],"2030-01-01T00:00:00Z"])"), "grant participant mismatch"},
      {"other role, expired too", with(R"(["s1","p1","device",[],"2000-01-01T00:00:00Z"])"),
       "grant role mismatch"},
      {"role differing in case", with(R"(["s1","p1","Technician",[],"2030-01-01T00:00:00Z"])"),
       "grant role mismatch"},
      {"expiry not a date-time", with(R"(["s1","p1","technician",[],"tomorrow"])"),
       "invalid grant expiration"},
      {"expiry in the past", with(R"(["s1","p1","technician",[],"2000-01-01T00:00:00Z"])"),
       "grant expired"},
  };
}

// Cases follow the step order: format, signature, payload decoding, claims reading, session,
// participant, role, expiry format, expiry time; a case breaking two steps expects the earlier
// step's message.
TEST_F(GrantTokenTest, EachStepFailsWithItsOwnMessageInOrder) {
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.why);
    // Each case sets the secret afresh, leaving it unset only when the case asks for that.
    secret = c.without_secret ? std::nullopt : std::optional<std::string>(kTokenSecret);
    const auto result = verify(c.token);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
}

// Undeclared keys and the array form pass the whole check, not just the claims reader.
TEST_F(GrantTokenTest, ClaimsWithExtraKeysOrInArrayFormPass) {
  const std::string texts[] = {
      R"({"sessionId":"s1","participantId":"p1","role":"technician","capabilities":[],)"
      R"("expiresAt":"2030-01-01T00:00:00Z","issuer":"platform","nonce":[1,2]})",
      R"(["s1","p1","technician",["control"],"2030-01-01T00:00:00Z"])",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const auto result = verify(make_grant_token(kTokenSecret, text));
    EXPECT_TRUE(result.has_value()) << result.error();
  }
}

// now equals the first expiry: equal fails, one second or one nanosecond later passes. Lowercase t
// and z, a blank for T, and offsets are accepted; 15:30:01+05:30 is 10:00:01Z, one second after
// now.
TEST_F(GrantTokenTest, ExpiryMustLieStrictlyAfterNow) {
  now = at("2029-06-15T10:00:00Z");
  const struct {
    const char* expires_at;
    bool valid;
  } cases[] = {
      {"2029-06-15T10:00:00Z", false},
      {"2029-06-15T10:00:01Z", true},
      {"2029-06-15T09:59:59Z", false},
      {"2029-06-15T10:00:00.000000001Z", true},
      {"2029-06-15T09:59:59.999999999Z", false},
      {"2029-06-15t10:00:01z", true},
      {"2029-06-15 10:00:01Z", true},
      {"2029-06-15T15:30:01+05:30", true},
      {"2029-06-15T15:29:59+05:30", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expires_at);
    const auto result = verify(make_grant_token(kTokenSecret, claims(c.expires_at)));
    if (c.valid) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), "grant expired");
    }
  }
}

// Fractions compare to the nanosecond: .5 lies after .499999999 but not after itself. A leap
// second 23:59:60 lies after 23:59:59.999999999 yet counts as expired at the following midnight.
TEST_F(GrantTokenTest, SubSecondAndLeapSecondExpiriesCompareAsInstants) {
  const auto token_until = [](const char* expires_at) {
    return make_grant_token(kTokenSecret, claims(expires_at));
  };
  now = at("2029-06-15T10:00:00.499999999Z");
  EXPECT_TRUE(verify(token_until("2029-06-15T10:00:00.5Z")).has_value());
  now = at("2029-06-15T10:00:00.5Z");
  EXPECT_FALSE(verify(token_until("2029-06-15T10:00:00.5Z")).has_value());

  now = at("2016-12-31T23:59:59.999999999Z");
  EXPECT_TRUE(verify(token_until("2016-12-31T23:59:60Z")).has_value());
  now = at("2017-01-01T00:00:00Z");
  const auto after_leap = verify(token_until("2016-12-31T23:59:60Z"));
  ASSERT_FALSE(after_leap.has_value());
  EXPECT_EQ(after_leap.error(), "grant expired");
}

// Seconds, an offset, a colon in the offset and an offset under 24 hours are all required; a
// malformed expiry is reported before the clock is read, so clock_reads stays zero.
TEST_F(GrantTokenTest, MalformedExpiryIsAnExpirationError) {
  const char* refused[] = {
      "2030-01-01T00:00Z",          // no seconds
      "2030-01-01T00:00:00",        // no offset
      "2030-01-01T00:00:00+0100",   // offset without colon
      "2030-01-01T00:00:00+24:00",  // offset of 24 hours
      "",
  };
  for (const char* expires_at : refused) {
    SCOPED_TRACE(expires_at);
    const auto result = verify(make_grant_token(kTokenSecret, claims(expires_at)));
    ASSERT_FALSE(result.has_value());
    // make_expiration_error yields the same text the check returns.
    EXPECT_EQ(result.error(), make_expiration_error());
    EXPECT_EQ(result.error(), "invalid grant expiration");
  }
  EXPECT_EQ(clock_reads, 0);
}

// The running relay's secret lookup and clock, driven through the process environment: every
// secret variable starts unset and is put back afterwards.
class GrantTokenInProcessTest : public ::testing::Test {
 protected:
  // Unsets every secret variable for the test and puts them back afterwards, so each test starts
  // with no secret.
  const test_support::ScopedEnvironment environment_{grant_secret_environment(std::nullopt)};
  TemporaryFiles files_;

  // The default expiry lies far ahead, so only tokens given an explicit past date fail against the
  // system clock.
  static std::string token(const char* secret, const char* expires_at = "9999-01-01T00:00:00Z") {
    return make_grant_token(secret, claims(expires_at));
  }

  static std::string message_of(const GrantResult& result) {
    return result ? std::string("valid") : result.error();
  }
};

// The secret is looked up again at each check: SESSION_SECRET is used alone, RELAY_SESSION_SECRET
// takes precedence over it, and RELAY_SESSION_SECRET_FILE over both.
TEST_F(GrantTokenInProcessTest, ReadsTheSecretAfreshAtEveryCheck) {
  const auto check = [](const std::string& t) {
    return message_of(verify_grant(t, "s1", "p1", "technician"));
  };
  // With no secret variable set, even a correctly formed token fails on signature.
  EXPECT_EQ(check(token("shared")), "invalid grant signature");

  ::setenv("SESSION_SECRET", "shared", 1);
  EXPECT_EQ(check(token("shared")), "valid");

  ::setenv("RELAY_SESSION_SECRET", "relay-only", 1);
  EXPECT_EQ(check(token("shared")), "invalid grant signature");
  EXPECT_EQ(check(token("relay-only")), "valid");

  // The file's trailing line feed is not part of the secret.
  const std::string secret_file = files_.write("from-file\n");
  ::setenv("RELAY_SESSION_SECRET_FILE", secret_file.c_str(), 1);
  EXPECT_EQ(check(token("from-file")), "valid");
  // Rewriting the file changes the secret at the next check; a trailing CR LF is dropped too,
  // leaving "changed".
  std::ofstream(secret_file, std::ios::binary | std::ios::trunc) << "changed\r\n";
  EXPECT_EQ(check(token("from-file")), "invalid grant signature");
  EXPECT_EQ(check(token("changed")), "valid");
}

// The environment overload reads the real time, so the 2000 expiry fails and the far default
// passes.
TEST_F(GrantTokenInProcessTest, ChecksExpiryAgainstTheSystemClock) {
  ::setenv("RELAY_SESSION_SECRET", "k", 1);
  EXPECT_EQ(message_of(verify_grant(token("k", "2000-01-01T00:00:00Z"), "s1", "p1", "technician")),
            "grant expired");
  EXPECT_EQ(message_of(verify_grant(token("k"), "s1", "p1", "technician")), "valid");
}

// The claims reader alone accepts the object form and skips undeclared keys such as "iss" and "n".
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

TEST(GrantClaims, ReadsArrayFormInDeclarationOrder) {
  const auto claims =
      read_session_grant_claims(R"(["s1","p1","customer",[],"2030-01-01T00:00:00Z"])");
  ASSERT_TRUE(claims.has_value()) << claims.error().display();
  EXPECT_EQ(claims->sessionId, "s1");
  EXPECT_EQ(claims->participantId, "p1");
  EXPECT_EQ(claims->role, "customer");
  EXPECT_TRUE(claims->capabilities.empty());
  EXPECT_EQ(claims->expiresAt, "2030-01-01T00:00:00Z");
}

// Each refusal carries the reader's own message, which verify_grant reports only as "invalid grant
// json payload".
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
    EXPECT_EQ(claims.error().message, c.message);
  }
}

// Capabilities match only whole, case-sensitive entries; a repeated entry still passes.
TEST(GrantCapability, RequiresAnExactEntry) {
  const struct {
    std::vector<std::string> capabilities;
    std::string name;
    std::string failure;  // empty: the check passes
  } cases[] = {
      {{}, "control", "grant missing control capability"},
      {{}, "file-transfer", "grant missing file-transfer capability"},
      {{"Control"}, "control", "grant missing control capability"},
      {{"control "}, "control", "grant missing control capability"},
      {{"control"}, "signal", "grant missing signal capability"},
      {{"control"}, "control", ""},
      {{"signal", "file-transfer"}, "file-transfer", ""},
      {{"signal", "signal"}, "signal", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " with " + std::to_string(c.capabilities.size()) + " entries");
    const auto result = require_capability(c.capabilities, c.name);
    if (c.failure.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.failure);
    }
  }
}

}  // namespace
}  // namespace relay
