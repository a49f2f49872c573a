// The claims a session grant carries, and their reading from the grant's decoded payload.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <json_records/read_error.hpp>
#include <json_records/record.hpp>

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

}  // namespace relay
