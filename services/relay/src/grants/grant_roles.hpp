// The role tries of a posted signal, whose body names no role: technician, device, customer,
// operator, each a whole grant check of its own.
#pragma once

#include <string>
#include <string_view>

#include "grants/grant_token.hpp"

namespace relay {

// Each takes the token, session id and participant id of the try before it and that try's
// failure message, discards the message, and returns verify_grant with the role "device",
// "customer" or "operator" respectively.
[[nodiscard]] GrantResult retry_grant_as_device(const GrantEnvironment& environment,
                                                std::string_view token, std::string_view session_id,
                                                std::string_view participant_id,
                                                std::string previous_failure);
[[nodiscard]] GrantResult retry_grant_as_customer(const GrantEnvironment& environment,
                                                  std::string_view token,
                                                  std::string_view session_id,
                                                  std::string_view participant_id,
                                                  std::string previous_failure);
[[nodiscard]] GrantResult retry_grant_as_operator(const GrantEnvironment& environment,
                                                  std::string_view token,
                                                  std::string_view session_id,
                                                  std::string_view participant_id,
                                                  std::string previous_failure);

// The same in the running relay's environment.
[[nodiscard]] GrantResult retry_grant_as_device(std::string_view token, std::string_view session_id,
                                                std::string_view participant_id,
                                                std::string previous_failure);
[[nodiscard]] GrantResult retry_grant_as_customer(std::string_view token,
                                                  std::string_view session_id,
                                                  std::string_view participant_id,
                                                  std::string previous_failure);
[[nodiscard]] GrantResult retry_grant_as_operator(std::string_view token,
                                                  std::string_view session_id,
                                                  std::string_view participant_id,
                                                  std::string previous_failure);

// The grant check of a posted signal: verify_grant as "technician", then the device, customer
// and operator retries, stopping at the first success. When all four fail, the operator try's
// message. Each try looks the secret up again.
[[nodiscard]] GrantResult verify_signal_grant(const GrantEnvironment& environment,
                                              std::string_view token, std::string_view session_id,
                                              std::string_view participant_id);

// verify_signal_grant in the running relay's environment.
[[nodiscard]] GrantResult verify_signal_grant(std::string_view token, std::string_view session_id,
                                              std::string_view participant_id);

}  // namespace relay
