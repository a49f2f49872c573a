// The declared shape of the console's command line: root, subcommands, options.
#include "cli/cli_declaration.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>

namespace console {
namespace {

constexpr std::string_view kDefaultApi = "http://localhost:4000/api";
constexpr std::string_view kDefaultRelay = "http://localhost:4100";
constexpr std::string_view kDefaultSellerId = "seller-quintaro";
constexpr std::string_view kDefaultRole = "technician";
constexpr std::string_view kDefaultButton = "left";

enum class Need { kRequired, kDefault, kOptional };

// Long name and value name follow from the identifier.
OptionDecl make_option(std::string_view id, ValueType type, Need need,
                       std::optional<std::string_view> default_text = std::nullopt) {
  OptionDecl option;
  option.id = std::string(id);
  option.long_name = option.id;
  std::replace(option.long_name.begin(), option.long_name.end(), '_', '-');
  option.value_name = option.id;
  for (char& c : option.value_name) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  option.type = type;
  option.required = need == Need::kRequired;
  option.default_text = default_text;
  return option;
}

OptionDecl text_option(std::string_view id, Need need = Need::kRequired,
                       std::optional<std::string_view> default_text = std::nullopt) {
  return make_option(id, ValueType::kText, need, default_text);
}

OptionDecl api() { return text_option("api", Need::kDefault, kDefaultApi); }
OptionDecl seller_id() { return text_option("seller_id", Need::kDefault, kDefaultSellerId); }
OptionDecl relay() { return text_option("relay", Need::kDefault, kDefaultRelay); }
OptionDecl session_id() { return text_option("session_id"); }
OptionDecl participant_id() { return text_option("participant_id"); }
OptionDecl role() { return text_option("role", Need::kDefault, kDefaultRole); }
OptionDecl token() { return text_option("token"); }
OptionDecl to_participant_id() { return text_option("to_participant_id"); }

CommandDecl subcommand(std::string_view name, std::string_view group_id,
                       std::initializer_list<OptionDecl> options) {
  CommandDecl command;
  command.name = std::string(name);
  command.options = options;
  command.group.id = std::string(group_id);
  for (const OptionDecl& option : command.options) command.group.member_ids.push_back(option.id);
  return command;
}

// The subcommands that do not touch a session's signal stream.
void append_session_subcommands(std::vector<CommandDecl>& subs) {
  subs.push_back(subcommand("overview", "Overview", {api(), seller_id()}));
  subs.push_back(subcommand("sessions", "Sessions", {relay()}));
  subs.push_back(
      subcommand("join", "Join", {relay(), session_id(), participant_id(), role(), token()}));
  subs.push_back(
      subcommand("leave", "Leave", {relay(), session_id(), participant_id(), role(), token()}));
  subs.push_back(subcommand("request-transfer", "RequestTransfer",
                            {relay(), session_id(), participant_id(), role(), token(),
                             text_option("file_name"), text_option("direction"),
                             make_option("size_bytes", ValueType::kUnsigned64, Need::kRequired)}));
}

// The seven subcommands that send or poll signals.
void append_signal_subcommands(std::vector<CommandDecl>& subs) {
  using enum ValueType;
  subs.push_back(subcommand(
      "send-signal", "SendSignal",
      {relay(), session_id(), participant_id(), text_option("kind"), text_option("payload"),
       text_option("to_participant_id", Need::kOptional), token()}));
  subs.push_back(
      subcommand("poll-signals", "PollSignals",
                 {relay(), session_id(), participant_id(),
                  make_option("after", kUnsigned64, Need::kDefault, after_default_text()),
                  make_option("save_dir", kPath, Need::kOptional)}));
  subs.push_back(
      subcommand("request-frame", "RequestFrame",
                 {relay(), session_id(), participant_id(), to_participant_id(), token()}));
  subs.push_back(subcommand("mouse-move", "MouseMove",
                            {relay(), session_id(), participant_id(), to_participant_id(),
                             make_option("x", kSigned32, Need::kRequired),
                             make_option("y", kSigned32, Need::kRequired), token()}));
  subs.push_back(subcommand("mouse-click", "MouseClick",
                            {relay(), session_id(), participant_id(), to_participant_id(),
                             text_option("button", Need::kDefault, kDefaultButton), token()}));
  subs.push_back(subcommand("key-text", "KeyText",
                            {relay(), session_id(), participant_id(), to_participant_id(),
                             text_option("text"), token()}));
  subs.push_back(subcommand(
      "key-press", "KeyPress",
      {relay(), session_id(), participant_id(), to_participant_id(), text_option("key"), token()}));
}

}  // namespace

void fill_after_default_text(std::string& slot) { slot = std::to_string(std::uint64_t{0}); }

std::string_view after_default_text() {
  static std::once_flag filled;
  static std::string slot;
  std::call_once(filled, [] { fill_after_default_text(slot); });
  return slot;
}

CommandDecl define_subcommands(CommandDecl root) {
  append_session_subcommands(root.subcommands);
  append_signal_subcommands(root.subcommands);
  return root;
}

CommandDecl define_cli() {
  CommandDecl root;
  root.name = "pelorin";
  root.group.id = "Cli";
  root = define_subcommands(std::move(root));
  root.subcommand_required = true;
  root.help_when_no_argument = true;
  root.description = "Tavrelle technician console CLI";
  return root;
}

const CommandDecl* find_subcommand(const CommandDecl& root, std::string_view name) {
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
