// The help, usage and error texts generated from the command-line declaration.
#pragma once

#include <string_view>

#include "cli/cli_declaration.hpp"
#include "cli/cli_style.hpp"

namespace console {

// "Usage: pelorin <COMMAND>" for the root (`sub` null), else "Usage: pelorin join
// [OPTIONS] --session-id <SESSION_ID> ..." naming the required options. No line feed.
[[nodiscard]] StyledText usage_line(const CommandDecl& root, const CommandDecl* sub);

// The root's description, usage, subcommands (with the generated `help`) and options.
[[nodiscard]] StyledText root_help(const CommandDecl& root);

// The usage and the options of `sub`, each option with its default text if it has one.
[[nodiscard]] StyledText subcommand_help(const CommandDecl& root, const CommandDecl& sub);

// "error: {what}", the usage line of `sub` (of the root when null) and a hint to
// ask for help, each block separated by an empty line.
[[nodiscard]] StyledText usage_error(const CommandDecl& root, const CommandDecl* sub,
                                     std::string_view what);

// "--relay <RELAY>": how messages name an option.
[[nodiscard]] std::string option_spec(const OptionDecl& option);

}  // namespace console
