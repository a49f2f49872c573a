// The options that several subcommands declare, each with one declaration wherever it occurs,
// bound to the field of the subcommand's record given.
#pragma once

#include <string>
#include <string_view>

#include "cli/option_binding.hpp"

namespace console {

inline constexpr std::string_view kDefaultRelay = "http://localhost:4100";
inline constexpr std::string_view kDefaultRole = "technician";

// --relay, defaulting to plain HTTP on the local host, port 4100.
template <class Options>
[[nodiscard]] BoundOption<Options> relay_option(std::string Options::*field) {
  return bind_option("relay", field, kDefaultRelay);
}

// --session-id, required.
template <class Options>
[[nodiscard]] BoundOption<Options> session_id_option(std::string Options::*field) {
  return bind_option("session_id", field);
}

// --participant-id, required.
template <class Options>
[[nodiscard]] BoundOption<Options> participant_id_option(std::string Options::*field) {
  return bind_option("participant_id", field);
}

// --role, defaulting to "technician".
template <class Options>
[[nodiscard]] BoundOption<Options> role_option(std::string Options::*field) {
  return bind_option("role", field, kDefaultRole);
}

// --token, required.
template <class Options>
[[nodiscard]] BoundOption<Options> token_option(std::string Options::*field) {
  return bind_option("token", field);
}

// --to-participant-id, required (send-signal declares its own optional one).
template <class Options>
[[nodiscard]] BoundOption<Options> to_participant_id_option(std::string Options::*field) {
  return bind_option("to_participant_id", field);
}

}  // namespace console
