// Session grants: the claims a grant token carries, their verification (signature, claims,
// addressee and expiry) and the capability checks on verified claims.
//
// A token is a payload part, '.', and a signature part, split at the first '.'. The payload
// part is the base64url (unpadded) of the claims' JSON text; the signature part is the
// base64url (unpadded) of the HMAC-SHA-256, keyed with the grant secret, of the payload part's
// text as it stands in the token.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/read_error.hpp>
#include <json_records/record.hpp>
#include <tl/expected.hpp>

#include "grants/utc_instant.hpp"

namespace relay {

// Read from grants only; the relay never writes it. Keys are camelCase, in this order (the
// order of the array form).
struct SessionGrantClaims {
  std::string sessionId;
  std::string participantId;
  std::string role;
  std::vector<std::string> capabilities;  // compared exactly; may be empty
  std::string expiresAt;                  // an RFC 3339 date-time, checked by the verifier
};

const jsonrec::RecordSpec<SessionGrantClaims>& record_spec(const SessionGrantClaims*);

// The claims in `json_bytes` (UTF-8 JSON, object or array form, nothing but white space after
// it); a reading error otherwise, with its message and position.
[[nodiscard]] jsonrec::ReadResult<SessionGrantClaims> read_session_grant_claims(
    std::string_view json_bytes);

// The claims of a valid grant, or the message that the caller answers with 401.
using GrantResult = tl::expected<SessionGrantClaims, std::string>;

// What a grant check takes from outside: the grant secret, asked for afresh at every check
// (nothing when none is configured), and the current time. A seam for tests.
struct GrantEnvironment {
  std::function<std::optional<std::string>()> grant_secret;
  std::function<UtcInstant()> now;
};

// The configured grant secret, read afresh: config_value("RELAY_SESSION_SECRET"), else
// config_value("SESSION_SECRET"); nothing when neither gives a value. A _FILE form naming an
// unreadable file is fatal (see config_value).
[[nodiscard]] std::optional<std::string> configured_grant_secret();

// The running relay's environment: configured_grant_secret() and utc_now().
[[nodiscard]] const GrantEnvironment& system_grant_environment();

// Checks `token` for `session_id`, `participant_id` and `role`, in this order, stopping at the
// first failure with its message:
//   no '.' in the token                                "invalid grant token format"
//   no grant secret, an empty one, or the signature
//   part is not exactly the expected 43-character
//   signature                                          "invalid grant signature"
//   the payload part is not unpadded base64url          "invalid grant payload"
//   the decoded payload is not SessionGrantClaims JSON  "invalid grant json payload"
//   sessionId != session_id (byte for byte)             "grant session mismatch"
//   participantId != participant_id                     "grant participant mismatch"
//   role != role                                        "grant role mismatch"
//   expiresAt is not an RFC 3339 date-time              "invalid grant expiration"
//   now is at or after expiresAt                        "grant expired"
// The secret is asked for only once a '.' was found, the clock only for the expiry; the
// signature is checked before the payload is decoded, and compared in constant time.
[[nodiscard]] GrantResult verify_grant(const GrantEnvironment& environment, std::string_view token,
                                       std::string_view session_id, std::string_view participant_id,
                                       std::string_view role);

// verify_grant in the running relay's environment.
[[nodiscard]] GrantResult verify_grant(std::string_view token, std::string_view session_id,
                                       std::string_view participant_id, std::string_view role);

// "invalid grant expiration"
[[nodiscard]] std::string make_expiration_error();

// Capability checks on a verified grant's claims: success when some entry of `capabilities` equals
// `name` byte for byte (no case folding); otherwise "grant missing {name} capability".
[[nodiscard]] tl::expected<void, std::string> require_capability(
    const std::vector<std::string>& capabilities, std::string_view name);

}  // namespace relay
