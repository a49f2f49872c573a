// The role tries of a posted signal, whose body names no role: technician, device, customer,
// operator, each a whole grant check of its own.
#include "grants/grant_roles.hpp"

#include <utility>

namespace relay {

// The earlier try's message is taken by value and never read, so the result depends only on this
// role's check. A caller that wants the earlier reason must copy it before moving it in.
GrantResult retry_grant_as_device(const GrantEnvironment& environment, std::string_view token,
                                  std::string_view session_id, std::string_view participant_id,
                                  std::string /*previous_failure*/) {
  return verify_grant(environment, token, session_id, participant_id, "device");
}

GrantResult retry_grant_as_customer(const GrantEnvironment& environment, std::string_view token,
                                    std::string_view session_id, std::string_view participant_id,
                                    std::string /*previous_failure*/) {
  return verify_grant(environment, token, session_id, participant_id, "customer");
}

GrantResult retry_grant_as_operator(const GrantEnvironment& environment, std::string_view token,
                                    std::string_view session_id, std::string_view participant_id,
                                    std::string /*previous_failure*/) {
  return verify_grant(environment, token, session_id, participant_id, "operator");
}

// Each of these overloads gets the process-wide environment from system_grant_environment and
// forwards to it, moving the earlier failure along.
GrantResult retry_grant_as_device(std::string_view token, std::string_view session_id,
                                  std::string_view participant_id, std::string previous_failure) {
  return retry_grant_as_device(system_grant_environment(), token, session_id, participant_id,
                               std::move(previous_failure));
}

GrantResult retry_grant_as_customer(std::string_view token, std::string_view session_id,
                                    std::string_view participant_id, std::string previous_failure) {
  return retry_grant_as_customer(system_grant_environment(), token, session_id, participant_id,
                                 std::move(previous_failure));
}

GrantResult retry_grant_as_operator(std::string_view token, std::string_view session_id,
                                    std::string_view participant_id, std::string previous_failure) {
  return retry_grant_as_operator(system_grant_environment(), token, session_id, participant_id,
                                 std::move(previous_failure));
}

GrantResult verify_signal_grant(const GrantEnvironment& environment, std::string_view token,
                                std::string_view session_id, std::string_view participant_id) {
  // Claims carry a single role compared exactly, so at most one of the four tries can pass for
  // given ids. The order of tries only decides which failure message comes back.
  GrantResult result = verify_grant(environment, token, session_id, participant_id, "technician");
  // Once a try succeeds, each later guard skips its retry. On failure the error is moved into the
  // next try, and result is then reassigned by it.
  if (!result) {
    result = retry_grant_as_device(environment, token, session_id, participant_id,
                                   std::move(result.error()));
  }
  if (!result) {
    result = retry_grant_as_customer(environment, token, session_id, participant_id,
                                     std::move(result.error()));
  }
  if (!result) {
    result = retry_grant_as_operator(environment, token, session_id, participant_id,
                                     std::move(result.error()));
  }
  // When all four fail, this is the operator try's message. A token with matching ids but role
  // "admin" yields "grant role mismatch", and a bad signature yields "invalid grant signature"
  // from every try. Each try recomputes the HMAC and reads the secret again.
  return result;
}

GrantResult verify_signal_grant(std::string_view token, std::string_view session_id,
                                std::string_view participant_id) {
  return verify_signal_grant(system_grant_environment(), token, session_id, participant_id);
}

}  // namespace relay
