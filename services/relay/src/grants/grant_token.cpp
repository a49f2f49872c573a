// Session grants: the claims a grant token carries, their verification and the capability
// checks on verified claims.
#include "grants/grant_token.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "grants/base64url.hpp"
#include "grants/hmac_sha256.hpp"
#include "grants/rfc3339.hpp"
#include "process/config.hpp"

namespace relay {
namespace {

// These fixed messages are the only failure text callers see; only an unparsable expiry uses
// make_expiration_error instead.
constexpr std::string_view kInvalidTokenFormat = "invalid grant token format";
constexpr std::string_view kInvalidSignature = "invalid grant signature";
constexpr std::string_view kInvalidPayload = "invalid grant payload";
constexpr std::string_view kInvalidJsonPayload = "invalid grant json payload";
constexpr std::string_view kSessionMismatch = "grant session mismatch";
constexpr std::string_view kParticipantMismatch = "grant participant mismatch";
constexpr std::string_view kRoleMismatch = "grant role mismatch";
constexpr std::string_view kExpired = "grant expired";

// This wraps a message as the error alternative, so each check can return it directly as a
// GrantResult.
tl::unexpected<std::string> failure(std::string_view message) {
  return tl::unexpected(std::string(message));
}

// True when `signature_part` is the signature of `payload_part` under `secret`.
bool signature_matches(std::string_view secret, std::string_view payload_part,
                       std::string_view signature_part) {
  // A digest that hmac_sha256 cannot produce is treated as a mismatch, not as a separate error.
  const std::optional<HmacSha256Digest> digest = hmac_sha256(secret, payload_part);
  if (!digest) return false;
  // The expected signature is the unpadded base64url text of the 32-byte MAC, which is 43
  // characters. Comparing text means any padded or otherwise non-canonical signature part fails.
  const std::string expected = base64url_encode(
      std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size()));
  // The comparison takes the same time however many leading characters match, so timing does not
  // reveal how close a forged signature came.
  return equal_in_constant_time(expected, signature_part);
}

// This runs only after the signature has matched, so unsigned bytes never reach the JSON reader.
// Bad base64url and bad JSON give different messages, and the reader's error position is dropped.
GrantResult decode_claims(std::string_view payload_part) {
  const std::optional<std::string> json_bytes = base64url_decode(payload_part);
  if (!json_bytes) return failure(kInvalidPayload);
  auto claims = read_session_grant_claims(*json_bytes);
  if (!claims) return failure(kInvalidJsonPayload);
  return std::move(*claims);
}

GrantResult check_addressee(SessionGrantClaims claims, std::string_view session_id,
                            std::string_view participant_id, std::string_view role) {
  // The session id is checked first, then the participant id, then the role; the first mismatch
  // decides the message.
  if (claims.sessionId != session_id) return failure(kSessionMismatch);
  if (claims.participantId != participant_id) return failure(kParticipantMismatch);
  if (claims.role != role) return failure(kRoleMismatch);
  return claims;
}

GrantResult check_expiry(SessionGrantClaims claims, const GrantEnvironment& environment) {
  // An expiresAt that does not parse as RFC 3339 yields "invalid grant expiration", not "grant
  // expired".
  const std::optional<UtcInstant> expires_at = parse_rfc3339(claims.expiresAt);
  if (!expires_at) return tl::unexpected(make_expiration_error());
  // A grant is valid only while now is strictly before its expiry, so at the exact expiry instant
  // it is already expired.
  if (!(environment.now() < *expires_at)) return failure(kExpired);
  return claims;
}

}  // namespace

const jsonrec::RecordSpec<SessionGrantClaims>& record_spec(const SessionGrantClaims*) {
  static const auto declaration = jsonrec::make_record<SessionGrantClaims>(
      "SessionGrantClaims", jsonrec::field("sessionId", &SessionGrantClaims::sessionId),
      jsonrec::field("participantId", &SessionGrantClaims::participantId),
      jsonrec::field("role", &SessionGrantClaims::role),
      jsonrec::field("capabilities", &SessionGrantClaims::capabilities),
      jsonrec::field("expiresAt", &SessionGrantClaims::expiresAt));
  return declaration;
}

jsonrec::ReadResult<SessionGrantClaims> read_session_grant_claims(std::string_view json_bytes) {
  return jsonrec::read_json<SessionGrantClaims>(json_bytes);
}

std::optional<std::string> configured_grant_secret() {
  // RELAY_SESSION_SECRET wins whenever it is present, even when it is empty. SESSION_SECRET is
  // read only when the first is absent, and an empty value is later rejected by verify_grant.
  if (auto secret = config_value("RELAY_SESSION_SECRET")) return secret;
  return config_value("SESSION_SECRET");
}

const GrantEnvironment& system_grant_environment() {
  // This is built once, on first use, from functions rather than values. The secret is therefore
  // looked up, and the clock read, on every verification.
  static const GrantEnvironment environment{configured_grant_secret, utc_now};
  return environment;
}

GrantResult verify_grant(const GrantEnvironment& environment, std::string_view token,
                         std::string_view session_id, std::string_view participant_id,
                         std::string_view role) {
  // The token is split at the first dot. For "p.s.x", the signature part is "s.x", which can never
  // match because '.' is outside the base64url alphabet.
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos) return failure(kInvalidTokenFormat);
  const std::string_view payload_part = token.substr(0, dot);
  const std::string_view signature_part = token.substr(dot + 1);

  // An empty key is one anyone can sign with, so an empty secret counts as no secret: the
  // relay fails closed instead of accepting grants nobody had to be trusted to make.
  const std::optional<std::string> secret = environment.grant_secret();
  if (!secret || secret->empty() || !signature_matches(*secret, payload_part, signature_part)) {
    return failure(kInvalidSignature);
  }
  // Each stage runs only when the one before it succeeded, so the first failing check's message is
  // the result.
  return decode_claims(payload_part)
      .and_then([&](SessionGrantClaims claims) {
        return check_addressee(std::move(claims), session_id, participant_id, role);
      })
      .and_then(
          [&](SessionGrantClaims claims) { return check_expiry(std::move(claims), environment); });
}

GrantResult verify_grant(std::string_view token, std::string_view session_id,
                         std::string_view participant_id, std::string_view role) {
  // This is the same check, using the running relay's configured secret and clock.
  return verify_grant(system_grant_environment(), token, session_id, participant_id, role);
}

std::string make_expiration_error() { return "invalid grant expiration"; }

tl::expected<void, std::string> require_capability(const std::vector<std::string>& capabilities,
                                                   std::string_view name) {
  // The match is exact and byte for byte, and an empty capability list always fails.
  if (std::find(capabilities.begin(), capabilities.end(), name) != capabilities.end()) return {};
  return tl::unexpected("grant missing " + std::string(name) + " capability");
}

}  // namespace relay
