// The declared shape of the console's command line: root, subcommands, options.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// How an option's text becomes a value.
enum class ValueType {
  kText,        // any valid UTF-8 text, the empty text included
  kPath,        // any non-empty text, taken as a file-system path
  kUnsigned64,  // optional '+', decimal digits, at most 18446744073709551615
  kSigned32,    // optional '+' or '-', decimal digits, -2147483648..2147483647
};

struct OptionDecl {
  std::string id;          // field identifier, e.g. "session_id"
  std::string long_name;   // e.g. "session-id", written "--session-id"
  std::string value_name;  // e.g. "SESSION_ID"
  ValueType type = ValueType::kText;
  bool required = false;
  // Taken when the option is not given. Views texts that live for the whole
  // process: literals, and the shared default slot of --after.
  std::optional<std::string_view> default_text;
};

// A named set of options. It places no constraint on the command line.
struct ArgGroup {
  std::string id;
  std::vector<std::string> member_ids;
};

struct CommandDecl {
  std::string name;
  std::string description;  // empty: none
  bool subcommand_required = false;
  bool help_when_no_argument = false;
  ArgGroup group;
  std::vector<OptionDecl> options;
  std::vector<CommandDecl> subcommands;
};

// The root `pelorin` with its twelve subcommands, its description and its two
// settings (a subcommand is required; help when there is no argument at all).
[[nodiscard]] CommandDecl define_cli();

// Returns `root` with the twelve subcommands appended in their fixed order.
[[nodiscard]] CommandDecl define_subcommands(CommandDecl root);

// Writes the default text of --after, the decimal rendering of 0, into `slot`.
void fill_after_default_text(std::string& slot);

// The process-wide default text of --after, filled on first use (at most once,
// also when first used from several threads) and shared by every declaration.
[[nodiscard]] std::string_view after_default_text();

// The subcommand named exactly `name`, or null.
[[nodiscard]] const CommandDecl* find_subcommand(const CommandDecl& root, std::string_view name);

// The option written "--`long_name`" in `command`, or null.
[[nodiscard]] const OptionDecl* find_option(const CommandDecl& command, std::string_view long_name);

}  // namespace console
