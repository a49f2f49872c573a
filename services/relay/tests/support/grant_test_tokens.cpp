// Minting session grant tokens from the relay's own claims record, and the environment that
// names the secret the relay checks them against.
#include "support/grant_test_tokens.hpp"

#include <utility>

#include <json_records/writer.hpp>

namespace relay {

std::string make_grant_token(std::string_view secret, const SessionGrantClaims& claims) {
  return make_grant_token(secret, jsonrec::to_json_text(claims, jsonrec::Layout::compact));
}

std::string grant_for(std::string_view secret, std::string_view session_id,
                      std::string_view participant_id, std::string_view role,
                      std::vector<std::string> capabilities, std::string_view expires_at) {
  return make_grant_token(
      secret,
      SessionGrantClaims{std::string(session_id), std::string(participant_id), std::string(role),
                         std::move(capabilities), std::string(expires_at)});
}

test_support::ScopedEnvironment::Settings grant_secret_environment(
    std::optional<std::string> session_secret) {
  return {{"RELAY_SESSION_SECRET", std::nullopt},
          {"RELAY_SESSION_SECRET_FILE", std::nullopt},
          {"SESSION_SECRET", std::move(session_secret)},
          {"SESSION_SECRET_FILE", std::nullopt}};
}

}  // namespace relay
