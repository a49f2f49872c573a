// Matching an argument vector against the command-line declaration.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "cli/cli_declaration.hpp"
#include "cli/cli_style.hpp"
#include "cli/cli_values.hpp"

namespace console {

inline constexpr int kHelpExitStatus = 0;
inline constexpr int kUsageExitStatus = 2;

// The chosen subcommand and the typed value of each of its options, keyed by the
// option's identifier: the given ones and the defaults of the others. An optional
// option that was not given has no entry.
struct SubcommandMatches {
  std::string name;
  std::map<std::string, OptionValue, std::less<>> values;
};

struct CliMatches {
  std::optional<SubcommandMatches> subcommand;
};

enum class OutputStream { kStdout, kStderr };

// A parse that ends the run: help or a usage error, with where it goes and the
// process's exit status. The caller writes and returns it; nothing here writes or exits.
struct ParseExit {
  StyledText text;
  OutputStream stream = OutputStream::kStderr;
  int exit_status = kUsageExitStatus;
};

// Every step from the arguments to the parsed command gives either its value or the exit
// that ends the run there: help, or a usage error.
template <class T>
using ParseResult = tl::expected<T, ParseExit>;

inline constexpr std::string_view kSubcommandRequired =
    "a subcommand is required but one was not provided";

// The usage error "error: {what}" with the usage line of `sub` (of the root when null), for
// the standard error stream with status 2.
[[nodiscard]] ParseExit usage_exit(const CommandDecl& root, const CommandDecl* sub,
                                   std::string_view what);

// Matches `args` (the arguments after the program name) against `root`.
// Returns the matches; or help on stdout with status 0 (-h, --help, `help`,
// `help <sub>`); or the root help on stderr with status 2 when `args` is empty;
// or a usage error on stderr with status 2 naming the offending argument, or all
// missing required options. Arguments are read left to right and the first help
// request or error found decides.
[[nodiscard]] ParseResult<CliMatches> parse_arguments(const CommandDecl& root,
                                                      std::span<const std::string> args);

}  // namespace console
