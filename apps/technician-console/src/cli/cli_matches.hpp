// Converting the matches of a successful parse into the `Cli` record.
#pragma once

#include <string>
#include <tl/expected.hpp>

#include "cli/cli.hpp"
#include "cli/command_line_parser.hpp"

namespace console {

// The `Cli` that `matches` describe, each field taken by its identifier as its
// declared type. Errors: "a subcommand is required but one was not provided";
// "the subcommand '{name}' wasn't recognized"; "the following required argument
// was not provided: {field}" for the first field in declared order that has no
// value of its type. A successful parse of the declared command line rules all
// of them out.
[[nodiscard]] tl::expected<Cli, std::string> read_cli_matches(const CliMatches& matches);

}  // namespace console
