// The table of the console's subcommands, and the parsed command line built from it.
#include "commands/command_table.hpp"

#include <optional>
#include <string>
#include <utility>

namespace console {
namespace {

// Builds the usage error from a freshly declared command line and passes no subcommand, so the
// message carries the root's usage line; each error rebuilds the whole declaration, but no
// declaration has to be kept around.
ParseResult<Cli> matches_error(std::string_view message) {
  const CommandDecl root = define_cli();
  return tl::unexpected(usage_exit(root, nullptr, message));
}

// The record of the row named `sub.name`, or nothing when no row has that name.
std::optional<ParseResult<Cli>> read_row(const SubcommandMatches& sub) {
  // Stays empty unless some row's name equals `sub.name`; once set, it also makes try_row skip
  // every later row, so only the first row with that name is read.
  std::optional<ParseResult<Cli>> found;
  const auto try_row = [&](const auto& row) {
    if (found || row.name != sub.name) return;
    // The reader starts with no error; read_options stores into it the first field, in declared
    // order, that has no value of its type.
    MatchReader reader{sub, std::nullopt};
    CliCommand command = read_options(row.options(), reader);
    // The record is always built, but an error noted in the reader replaces it with a usage error;
    // otherwise the record becomes the CliCommand alternative of its own options type.
    found = reader.error ? matches_error(*reader.error) : ParseResult<Cli>(Cli{std::move(command)});
  };
  // The fold calls try_row on each row in kSubcommands order, which is what makes the first
  // matching row win.
  std::apply([&](const auto&... rows) { (try_row(rows), ...); }, kSubcommands);
  return found;
}

}  // namespace

CommandDecl define_subcommands(CommandDecl root) {
  // Appends one subcommand per row in table order, so the root's help lists them in that order,
  // each with its options' declarations.
  std::apply(
      [&](const auto&... rows) {
        (root.subcommands.push_back(
             make_subcommand(rows.name, rows.group_id, declare_options(rows.options()))),
         ...);
      },
      kSubcommands);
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

ParseResult<Cli> read_cli_matches(const CliMatches& matches) {
  // With no subcommand in the matches there is no row to look up, so this is reported before any
  // name is compared.
  if (!matches.subcommand) return matches_error(kSubcommandRequired);
  const SubcommandMatches& sub = *matches.subcommand;
  if (std::optional<ParseResult<Cli>> cli = read_row(sub)) return *std::move(cli);
  return matches_error("the subcommand '" + sub.name + "' wasn't recognized");
}

Result<void> dispatch_command(HttpClient& client, const CliCommand& command) {
  return std::visit(
      [&](const auto& options) {
        using Options = std::decay_t<decltype(options)>;
        // std::get by type compiles only when exactly one row has the type Subcommand<Options>, so
        // each options record may appear in just one row.
        return std::get<Subcommand<Options>>(kSubcommands).run(client, options);
      },
      command);
}

}  // namespace console
