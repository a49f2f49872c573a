// The options that several subcommands declare, each with one declaration wherever it occurs.
#pragma once

#include "cli/cli_declaration.hpp"

namespace console {

// --relay, defaulting to plain HTTP on the local host, port 4100.
[[nodiscard]] OptionDecl relay_option();
// --session-id, required.
[[nodiscard]] OptionDecl session_id_option();
// --participant-id, required.
[[nodiscard]] OptionDecl participant_id_option();
// --role, defaulting to "technician".
[[nodiscard]] OptionDecl role_option();
// --token, required.
[[nodiscard]] OptionDecl token_option();
// --to-participant-id, required (send-signal declares its own optional one).
[[nodiscard]] OptionDecl to_participant_id_option();

}  // namespace console
