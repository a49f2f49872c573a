/*
 * Tests verify_signal_grant, which tries the technician, device, customer and operator roles in
 * that order and stops at the first that verifies, along with the three retry functions behind it.
 * The fixture counts secret lookups, one per attempt that gets past the token format, which shows
 * how many roles were tried. When every attempt fails, the reported message is the operator
 * attempt's.
 */
#include "grants/grant_roles.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "grants/rfc3339.hpp"
#include "support/grant_test_tokens.hpp"

namespace relay {
namespace {

constexpr const char* kSecret = "grant-secret";

// Signs claims for session s1 and participant p1 with only the signal capability; only the role
// and expiry vary.
std::string token_for(const std::string& role, const std::string& expires_at) {
  return make_grant_token(kSecret, SessionGrantClaims{"s1", "p1", role, {"signal"}, expires_at});
}

// A fixed secret and clock; counts the secret lookups, one per try that gets past the format.
class GrantRolesTest : public ::testing::Test {
 protected:
  // The clock is fixed at kExpired's instant, so kExpired tokens fail as expired, since expiry
  // must lie strictly after now, while kValid ones pass.
  GrantEnvironment environment() {
    return {[this]() -> std::optional<std::string> {
              ++secret_lookups;
              return kSecret;
            },
            [] { return *parse_rfc3339("2029-06-15T10:00:00Z"); }};
  }

  int secret_lookups = 0;
};

constexpr const char* kValid = "2030-01-01T00:00:00Z";
constexpr const char* kExpired = "2029-06-15T10:00:00Z";

// A token for the n-th role in the order passes on the n-th try, so an operator token costs four
// lookups.
TEST_F(GrantRolesTest, SignalGrantTriesTheRolesInOrderUntilOneSucceeds) {
  const struct {
    const char* role;
    int tries;
  } cases[] = {{"technician", 1}, {"device", 2}, {"customer", 3}, {"operator", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    secret_lookups = 0;
    const auto result = verify_signal_grant(environment(), token_for(c.role, kValid), "s1", "p1");
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->role, c.role);
    EXPECT_EQ(secret_lookups, c.tries);
  }
}

// Only the operator try's message survives: an expired technician token fails its own try on
// expiry but the operator try on role, so the answer is role mismatch; all four tries run each
// time.
TEST_F(GrantRolesTest, SignalGrantAnswersTheOperatorTrysMessage) {
  const struct {
    const char* why;
    std::string token;
    const char* participant;
    const char* message;
  } cases[] = {
      {"expired operator", token_for("operator", kExpired), "p1", "grant expired"},
      {"expired technician", token_for("technician", kExpired), "p1", "grant role mismatch"},
      {"expired device", token_for("device", kExpired), "p1", "grant role mismatch"},
      {"expired customer", token_for("customer", kExpired), "p1", "grant role mismatch"},
      {"role outside the four", token_for("admin", kValid), "p1", "grant role mismatch"},
      {"other participant", token_for("device", kValid), "p2", "grant participant mismatch"},
      {"bad signature", token_for("device", kValid) + "x", "p1", "invalid grant signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    secret_lookups = 0;
    const auto result = verify_signal_grant(environment(), c.token, "s1", c.participant);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
    EXPECT_EQ(secret_lookups, 4);
  }
}

// A token without a dot fails on format before any role is tried, so the secret is never read.
TEST_F(GrantRolesTest, SignalGrantWithoutDotNeverReadsTheSecret) {
  const auto result = verify_signal_grant(environment(), "no-dot", "s1", "p1");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "invalid grant token format");
  EXPECT_EQ(secret_lookups, 0);
}

// Each retry ignores the message handed in: it passes a token of its own role, and for a
// technician token reports its own role mismatch instead of "earlier message".
TEST_F(GrantRolesTest, EachRetryChecksItsOwnRoleAndDropsThePreviousMessage) {
  using Retry = GrantResult (*)(const GrantEnvironment&, std::string_view, std::string_view,
                                std::string_view, std::string);
  const struct {
    const char* role;
    Retry retry;
  } cases[] = {{"device", retry_grant_as_device},
               {"customer", retry_grant_as_customer},
               {"operator", retry_grant_as_operator}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    const auto passes =
        c.retry(environment(), token_for(c.role, kValid), "s1", "p1", "grant role mismatch");
    ASSERT_TRUE(passes.has_value()) << passes.error();
    EXPECT_EQ(passes->role, c.role);

    const auto fails =
        c.retry(environment(), token_for("technician", kValid), "s1", "p1", "earlier message");
    ASSERT_FALSE(fails.has_value());
    EXPECT_EQ(fails.error(), "grant role mismatch");
  }
}

}  // namespace
}  // namespace relay
