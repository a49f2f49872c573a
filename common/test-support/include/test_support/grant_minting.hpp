// Minting session grant tokens for tests, the way an outside issuer signs them: the base64url
// (no padding) claims, a dot, and the base64url HMAC-SHA-256 of that first part. Shared by the
// tests of both programs; it uses neither program's code, so it checks theirs.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// `bytes` in base64url without padding.
std::string base64url(std::string_view bytes);

// The signature part for `payload_part` under `secret`: unpadded base64url of HMAC-SHA-256.
std::string grant_signature(std::string_view secret, std::string_view payload_part);

// A correctly signed token for a payload part taken as it is (it need not be valid base64url).
std::string sign_payload_part(std::string_view secret, std::string_view payload_part);

// A correctly signed token carrying `claims_json_text` as its payload.
std::string make_grant_token(std::string_view secret, std::string_view claims_json_text);

// A session grant under `secret` for the session, participant and role, with the one
// capability, far from expiry. The ids are written into the claims as they are, unescaped.
std::string grant_token(const std::string& secret, const std::string& session_id,
                        const std::string& participant_id, const std::string& role,
                        const std::string& capability);

}  // namespace test_support
