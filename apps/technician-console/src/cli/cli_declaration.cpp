// The declared shape of a command line: root, subcommands, options.
#include "cli/cli_declaration.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace console {

// Both displayed names come from `id`: "session_id" gives the long name "session-id" and the value
// name "SESSION_ID". Only kRequired sets `required`, so kDefault and kOptional differ only by
// whether a default text is passed.
OptionDecl make_option(std::string_view id, ValueType type, OptionNeed need,
                       std::optional<std::string_view> default_text) {
  OptionDecl option;
  option.id = std::string(id);
  option.long_name = option.id;
  std::replace(option.long_name.begin(), option.long_name.end(), '_', '-');
  option.value_name = option.id;
  for (char& c : option.value_name) {
    // The unsigned char cast keeps std::toupper defined for bytes above 127.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  option.type = type;
  option.required = need == OptionNeed::kRequired;
  option.default_text = default_text;
  return option;
}

CommandDecl make_subcommand(std::string_view name, std::string_view group_id,
                            std::vector<OptionDecl> options) {
  CommandDecl command;
  command.name = std::string(name);
  command.options = std::move(options);
  command.group.id = std::string(group_id);
  // The group lists every option id, in the order the options were given.
  for (const OptionDecl& option : command.options) command.group.member_ids.push_back(option.id);
  return command;
}

const CommandDecl* find_subcommand(const CommandDecl& root, std::string_view name) {
  // Linear search by exact name; when names repeat, the first declared wins.
  for (const CommandDecl& sub : root.subcommands) {
    if (sub.name == name) return &sub;
  }
  return nullptr;
}

const OptionDecl* find_option(const CommandDecl& command, std::string_view long_name) {
  for (const OptionDecl& option : command.options) {
    if (option.long_name == long_name) return &option;
  }
  return nullptr;
}

}  // namespace console
