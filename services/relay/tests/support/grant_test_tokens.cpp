// Minting session grant tokens for tests, the way an outside issuer signs them, and the
// environment that names the secret the relay checks them against.
#include "support/grant_test_tokens.hpp"

#include <stdexcept>
#include <utility>

#include <json_records/writer.hpp>

#include "grants/base64url.hpp"
#include "grants/hmac_sha256.hpp"

namespace relay {

std::string grant_signature(std::string_view secret, std::string_view payload_part) {
  const auto digest = hmac_sha256(secret, payload_part);
  if (!digest) throw std::runtime_error("HMAC-SHA-256 failed while minting a test grant");
  return base64url_encode(
      std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size()));
}

std::string sign_payload_part(std::string_view secret, std::string_view payload_part) {
  return std::string(payload_part) + "." + grant_signature(secret, payload_part);
}

std::string make_grant_token(std::string_view secret, std::string_view claims_json_text) {
  return sign_payload_part(secret, base64url_encode(claims_json_text));
}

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
