// Matching an argument vector against the command-line declaration.
#include "cli/command_line_parser.hpp"

#include <utility>

#include "cli/cli_help.hpp"

namespace console {
namespace {

// Never a value: a separate argument of '-' and at least one more character.
bool is_option_like(std::string_view arg) { return arg.size() >= 2 && arg.front() == '-'; }

bool is_help_flag(std::string_view arg) { return arg == "-h" || arg == "--help"; }

// "--relay" of "--relay=x"; a short option is its own name.
std::string_view option_name(std::string_view arg) {
  // Only long options split at '=': "--relay=x" gives "--relay", while "-r=x" stays whole.
  return arg.starts_with("--") ? arg.substr(0, arg.find('=')) : arg;
}

// Ill-formed UTF-8 is replaced before quoting, so the message stays printable.
std::string in_quotes(std::string_view text) { return "'" + printable_text(text) + "'"; }

std::string unrecognized_subcommand(std::string_view name) {
  return "unrecognized subcommand " + in_quotes(name);
}

std::string unexpected_argument(std::string_view arg) {
  return "unexpected argument " + in_quotes(arg) + " found";
}

// The message for an option-like argument that the command does not declare.
std::string unexpected_option(std::string_view arg) {
  const std::string_view name = option_name(arg);
  // Reached for "--help=x", since help flags match only exactly; the message then names the value
  // after '=' rather than the option.
  if (name == "--help") {
    return "unexpected value " + in_quotes(arg.substr(name.size() + 1)) +
           " for '--help' found; no more were expected";
  }
  return unexpected_argument(name);
}

std::string value_required(const OptionDecl& option) {
  return "a value is required for '" + option_spec(option) + "' but none was supplied";
}

std::string invalid_value(const OptionDecl& option, std::string_view value,
                          std::string_view reason) {
  return "invalid value " + in_quotes(value) + " for '" + option_spec(option) +
         "': " + std::string(reason);
}

tl::unexpected<ParseExit> help_exit(StyledText text) {
  // Help goes to stdout with the help status, unlike usage errors, which go to stderr.
  return tl::unexpected(ParseExit{std::move(text), OutputStream::kStdout, kHelpExitStatus});
}

tl::unexpected<ParseExit> error_exit(const CommandDecl& root, const CommandDecl* sub,
                                     std::string_view what) {
  return tl::unexpected(usage_exit(root, sub, what));
}

const OptionDecl* declared_option(const CommandDecl& sub, std::string_view arg) {
  const std::string_view name = option_name(arg);
  // Only long options are looked up, so a short one such as "-r" never matches a declaration.
  return name.starts_with("--") ? find_option(sub, name.substr(2)) : nullptr;
}

struct SubcommandParse {
  const CommandDecl& root;
  const CommandDecl& sub;
  SubcommandMatches matches;
};

// The value of `option` whose name is rest[0]: attached with '=' or the next
// argument. Returns the value and the number of arguments it took.
tl::expected<std::pair<std::string_view, std::size_t>, std::string> option_value(
    const SubcommandParse& parse, const OptionDecl& option, std::span<const std::string> rest) {
  const std::string_view arg = rest[0];
  const std::string_view name = option_name(arg);
  // With '=' present, the value is whatever follows it, possibly empty ("--relay=" yields the
  // empty text), and only this one argument is used.
  if (name.size() < arg.size()) return std::pair{arg.substr(name.size() + 1), std::size_t{1}};
  if (rest.size() < 2) return tl::make_unexpected(value_required(option));
  const std::string_view next = rest[1];
  // The next argument is the value unless it looks like an option; a lone "-" is taken as a value.
  if (!is_option_like(next)) return std::pair{next, std::size_t{2}};
  // An option-like next argument is an error either way. It is reported as a missing value when
  // the subcommand would accept it, and otherwise as the unexpected argument it is.
  const bool known = is_help_flag(next) || declared_option(parse.sub, next) != nullptr;
  return tl::make_unexpected(known ? value_required(option) : unexpected_option(next));
}

// Reads the option occurrence that starts at rest[0]. Returns the number of
// arguments used, or the exit that the occurrence causes.
ParseResult<std::size_t> read_option(SubcommandParse& parse, std::span<const std::string> rest) {
  const std::string& arg = rest[0];
  const auto fail = [&](std::string_view what) { return error_exit(parse.root, &parse.sub, what); };
  // No subcommand takes positional arguments.
  if (!is_option_like(arg)) return fail(unexpected_argument(arg));
  if (is_help_flag(arg)) {
    // Arguments are read left to right, so a help flag wins as soon as it is reached, even after
    // earlier options.
    return help_exit(subcommand_help(parse.root, parse.sub));
  }
  const OptionDecl* option = declared_option(parse.sub, arg);
  if (option == nullptr) return fail(unexpected_option(arg));
  // A repeated option is refused before its value is read, so "--relay a --relay b" fails at the
  // second occurrence.
  if (parse.matches.values.contains(option->id)) {
    return fail("the argument '" + option_spec(*option) + "' cannot be used multiple times");
  }
  const auto value = option_value(parse, *option, rest);
  if (!value) return fail(value.error());
  auto typed = parse_option_value(option->type, value->first);
  if (!typed) return fail(invalid_value(*option, value->first, typed.error()));
  // Stored under the field id, not the long name, which is the key MatchReader looks up.
  parse.matches.values.emplace(option->id, std::move(*typed));
  // 1 for an attached value, 2 when the value was the next argument.
  return value->second;
}

// After the last argument: every required option given, the defaults filled in.
ParseResult<void> complete_matches(SubcommandParse& parse) {
  // Every missing required option is gathered into one message, one per indented line, in declared
  // order.
  std::string missing;
  for (const OptionDecl& option : parse.sub.options) {
    if (option.required && !parse.matches.values.contains(option.id)) {
      missing += "\n  " + option_spec(option);
    }
  }
  if (!missing.empty()) {
    return error_exit(parse.root, &parse.sub,
                      "the following required arguments were not provided:" + missing);
  }
  // A default fills only an option that was not given, and it is typed like a given value.
  for (const OptionDecl& option : parse.sub.options) {
    if (!option.default_text || parse.matches.values.contains(option.id)) continue;
    auto typed = parse_option_value(option.type, *option.default_text);
    // An invalid default text is reported as a usage error that quotes the default.
    if (!typed) {
      return error_exit(parse.root, &parse.sub,
                        invalid_value(option, *option.default_text, typed.error()));
    }
    parse.matches.values.emplace(option.id, std::move(*typed));
  }
  return {};
}

ParseResult<CliMatches> parse_subcommand(const CommandDecl& root, const CommandDecl& sub,
                                         std::span<const std::string> rest) {
  // The matches carry the subcommand's name, and their values start empty.
  SubcommandParse parse{root, sub, SubcommandMatches{sub.name, {}}};
  while (!rest.empty()) {
    const auto used = read_option(parse, rest);
    if (!used) return tl::unexpected(std::move(used.error()));
    // Skips the one or two arguments that the occurrence used.
    rest = rest.subspan(*used);
  }
  if (auto completed = complete_matches(parse); !completed) {
    return tl::unexpected(std::move(completed.error()));
  }
  return CliMatches{std::move(parse.matches)};
}

ParseResult<CliMatches> parse_help_request(const CommandDecl& root,
                                           std::span<const std::string> rest) {
  // "help" alone, "help -h", "help --help" and "help help" all print the root help.
  if (rest.empty() || is_help_flag(rest[0]) || rest[0] == "help") return help_exit(root_help(root));
  if (is_option_like(rest[0])) return error_exit(root, nullptr, unexpected_option(rest[0]));
  const CommandDecl* sub = find_subcommand(root, rest[0]);
  if (sub == nullptr) return error_exit(root, nullptr, unrecognized_subcommand(rest[0]));
  // Only one name may follow help: "help join x" is an error about "x".
  if (rest.size() > 1) return error_exit(root, nullptr, unexpected_argument(rest[1]));
  return help_exit(subcommand_help(root, *sub));
}

ParseResult<CliMatches> parse_no_argument(const CommandDecl& root) {
  if (root.help_when_no_argument) {
    // With no arguments, the root help is printed as an error, to stderr with the usage status.
    return tl::unexpected(ParseExit{root_help(root), OutputStream::kStderr, kUsageExitStatus});
  }
  if (root.subcommand_required) return error_exit(root, nullptr, kSubcommandRequired);
  // Neither flag set: empty matches, naming no subcommand.
  return CliMatches{};
}

}  // namespace

ParseExit usage_exit(const CommandDecl& root, const CommandDecl* sub, std::string_view what) {
  return ParseExit{usage_error(root, sub, what), OutputStream::kStderr, kUsageExitStatus};
}

ParseResult<CliMatches> parse_arguments(const CommandDecl& root,
                                        std::span<const std::string> args) {
  if (args.empty()) return parse_no_argument(root);
  const std::string& first = args[0];
  // Only the first argument is checked for the root's help flag; a later one is read as part of
  // the subcommand.
  if (is_help_flag(first)) return help_exit(root_help(root));
  if (first == "help") return parse_help_request(root, args.subspan(1));
  // Any other option before the subcommand is rejected, since the root takes none but help.
  if (is_option_like(first)) return error_exit(root, nullptr, unexpected_option(first));
  const CommandDecl* sub = find_subcommand(root, first);
  if (sub == nullptr) return error_exit(root, nullptr, unrecognized_subcommand(first));
  // The subcommand reads every argument after its name.
  return parse_subcommand(root, *sub, args.subspan(1));
}

}  // namespace console
