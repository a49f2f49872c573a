// The help, usage and error texts generated from the command-line declaration.
#include "cli/cli_help.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace console {
namespace {

// The description of the generated `help` row that root_help adds after the declared subcommands.
constexpr std::string_view kHelpCommandAbout =
    "Print this message or the help of the given subcommand(s)";
constexpr std::string_view kHelpOptionAbout = "Print help";

// One line of a two-column list: the names, then the description at `column`.
struct ListRow {
  StyledText names;
  // The visible width of `names`; styles add no width, so it is set by hand from the plain text.
  std::size_t names_width = 0;
  std::string description;
};

// Descriptions line up two spaces past the widest names in the list: with widths 10 and 24, the
// first row gets 16 spaces of padding. A row without a description ends right after its names,
// with no trailing spaces.
void append_rows(StyledText& out, const std::vector<ListRow>& rows) {
  std::size_t widest = 0;
  for (const ListRow& row : rows) widest = std::max(widest, row.names_width);
  for (const ListRow& row : rows) {
    append(out, Style::kPlain, "  ");
    append(out, row.names);
    if (!row.description.empty()) {
      append(out, Style::kPlain, std::string(widest - row.names_width + 2, ' '));
      append(out, Style::kPlain, row.description);
    }
    append(out, Style::kPlain, "\n");
  }
}

ListRow option_row(const OptionDecl& option) {
  ListRow row;
  append(row.names, Style::kPlain, "    ");
  append(row.names, Style::kLiteral, "--" + option.long_name);
  append(row.names, Style::kPlain, " <" + option.value_name + ">");
  // The four-space indent plus the text option_spec yields, which matches what the appends above
  // print: 4 + 15 for "--relay <RELAY>".
  row.names_width = 4 + option_spec(option).size();
  // Only options with a default text get a description; the others' rows end at their names.
  if (option.default_text) row.description = "[default: " + std::string(*option.default_text) + "]";
  return row;
}

ListRow help_option_row() {
  ListRow row;
  append(row.names, Style::kLiteral, "-h");
  append(row.names, Style::kPlain, ", ");
  append(row.names, Style::kLiteral, "--help");
  // Ten columns, the plain width of the styled names above.
  row.names_width = std::string_view("-h, --help").size();
  row.description = std::string(kHelpOptionAbout);
  return row;
}

ListRow command_row(std::string_view name, std::string_view description) {
  ListRow row;
  append(row.names, Style::kLiteral, name);
  row.names_width = name.size();
  row.description = std::string(description);
  return row;
}

}  // namespace

std::string option_spec(const OptionDecl& option) {
  return "--" + option.long_name + " <" + option.value_name + ">";
}

StyledText usage_line(const CommandDecl& root, const CommandDecl* sub) {
  StyledText out;
  append(out, Style::kHeading, "Usage:");
  append(out, Style::kPlain, " ");
  // The root line names no options, only the placeholder for the subcommand.
  if (sub == nullptr) {
    append(out, Style::kLiteral, root.name);
    append(out, Style::kPlain, " <COMMAND>");
    return out;
  }
  append(out, Style::kLiteral, root.name + " " + sub->name);
  // Help is always there, so there is always an option that is not required.
  append(out, Style::kPlain, " [OPTIONS]");
  // Only required options are spelled out, in declared order; the others fall under [OPTIONS].
  for (const OptionDecl& option : sub->options) {
    if (!option.required) continue;
    append(out, Style::kPlain, " ");
    append(out, Style::kLiteral, "--" + option.long_name);
    append(out, Style::kPlain, " <" + option.value_name + ">");
  }
  return out;
}

StyledText root_help(const CommandDecl& root) {
  StyledText out;
  if (!root.description.empty()) append(out, Style::kPlain, root.description + "\n\n");
  append(out, usage_line(root, nullptr));
  append(out, Style::kPlain, "\n\n");
  append(out, Style::kHeading, "Commands:");
  append(out, Style::kPlain, "\n");
  std::vector<ListRow> commands;
  // Subcommands appear in declared order with empty descriptions, followed by the generated help
  // entry.
  for (const CommandDecl& sub : root.subcommands) commands.push_back(command_row(sub.name, ""));
  commands.push_back(command_row("help", kHelpCommandAbout));
  append_rows(out, commands);
  append(out, Style::kPlain, "\n");
  append(out, Style::kHeading, "Options:");
  append(out, Style::kPlain, "\n");
  // Help is the root's only listed option.
  append_rows(out, {help_option_row()});
  return out;
}

StyledText subcommand_help(const CommandDecl& root, const CommandDecl& sub) {
  StyledText out;
  append(out, usage_line(root, &sub));
  append(out, Style::kPlain, "\n\n");
  append(out, Style::kHeading, "Options:");
  append(out, Style::kPlain, "\n");
  std::vector<ListRow> rows;
  for (const OptionDecl& option : sub.options) rows.push_back(option_row(option));
  rows.push_back(help_option_row());
  append_rows(out, rows);
  return out;
}

StyledText usage_error(const CommandDecl& root, const CommandDecl* sub, std::string_view what) {
  StyledText out;
  append(out, Style::kError, "error:");
  append(out, Style::kPlain, " ");
  append(out, Style::kPlain, what);
  append(out, Style::kPlain, "\n\n");
  // A null `sub` gives the root's usage line.
  append(out, usage_line(root, sub));
  append(out, Style::kPlain, "\n\nFor more information, try '");
  append(out, Style::kLiteral, "--help");
  append(out, Style::kPlain, "'.\n");
  return out;
}

}  // namespace console
