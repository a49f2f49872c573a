// Minting session grant tokens from the relay's own claims record, and the environment that
// names the secret the relay checks them against. The signing itself is the shared one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <test_support/grant_minting.hpp>
#include <test_support/scoped_environment.hpp>

#include "grants/grant_token.hpp"

namespace relay {

// An expiry far enough ahead never to pass while the tests run.
inline constexpr std::string_view kFarFuture = "2999-01-01T00:00:00Z";
// An expiry long past.
inline constexpr std::string_view kLongAgo = "2000-01-01T00:00:00Z";

// The shared minting (test_support/grant_minting.hpp), beside the overload for a claims record.
using test_support::grant_signature;
using test_support::make_grant_token;
using test_support::sign_payload_part;

// A correctly signed token carrying `claims` written as compact JSON.
std::string make_grant_token(std::string_view secret, const SessionGrantClaims& claims);

// A correctly signed token under `secret` for the session, participant and role, with
// `capabilities` and `expires_at`.
std::string grant_for(std::string_view secret, std::string_view session_id,
                      std::string_view participant_id, std::string_view role,
                      std::vector<std::string> capabilities = {},
                      std::string_view expires_at = kFarFuture);

// Every variable the relay reads its grant secret from: SESSION_SECRET set to `session_secret`
// (unset when nothing), the others, which would win over it, unset.
test_support::ScopedEnvironment::Settings grant_secret_environment(
    std::optional<std::string> session_secret);

}  // namespace relay
