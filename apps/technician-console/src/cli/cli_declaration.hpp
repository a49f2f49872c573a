// The declared shape of a command line: root, subcommands, options.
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
  // process: literals, and process-wide slots such as the default of --after.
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

// Whether an option must be given, has a default text, or may stay absent.
enum class OptionNeed { kRequired, kDefault, kOptional };

// The option whose field is `id`: its long name is `id` with '_' replaced by '-', its value
// name `id` in upper case. `default_text` must outlive every declaration that holds it.
[[nodiscard]] OptionDecl make_option(std::string_view id, ValueType type, OptionNeed need,
                                     std::optional<std::string_view> default_text = std::nullopt);

// A subcommand named `name` with `options` in declared order and one argument group `group_id`
// whose members are all of them.
[[nodiscard]] CommandDecl make_subcommand(std::string_view name, std::string_view group_id,
                                          std::vector<OptionDecl> options);

// The subcommand named exactly `name`, or null.
[[nodiscard]] const CommandDecl* find_subcommand(const CommandDecl& root, std::string_view name);

// The option written "--`long_name`" in `command`, or null.
[[nodiscard]] const OptionDecl* find_option(const CommandDecl& command, std::string_view long_name);

}  // namespace console
