// Minting session grant tokens for tests, the way an outside issuer signs them.
#pragma once

#include <string>
#include <string_view>

#include "grant_claims.hpp"

namespace relay {

// The signature part for `payload_part` under `secret`: unpadded base64url of HMAC-SHA-256.
std::string grant_signature(std::string_view secret, std::string_view payload_part);

// A correctly signed token for a payload part taken as it is (it need not be valid base64url).
std::string sign_payload_part(std::string_view secret, std::string_view payload_part);

// A correctly signed token carrying `claims_json_text` as its payload.
std::string make_grant_token(std::string_view secret, std::string_view claims_json_text);

// A correctly signed token carrying `claims` written as compact JSON.
std::string make_grant_token(std::string_view secret, const SessionGrantClaims& claims);

}  // namespace relay
