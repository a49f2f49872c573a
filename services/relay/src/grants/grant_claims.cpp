// The claims a session grant carries, and their reading from the grant's decoded payload.
#include "grants/grant_claims.hpp"

namespace relay {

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

}  // namespace relay
