/*
 * Checks the help and usage texts rendered from the declared command tree, character for
 * character: root help, subcommand options with defaults, usage lines, and usage-error layout.
 * Text is compared with render(..., false), and styling is checked separately on the spans.
 */
#include "cli/cli_help.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cli/cli_declaration.hpp"
#include "cli/cli_style.hpp"
#include "commands/command_table.hpp"

namespace console {
namespace {

// Built once and shared by every test, since each test only reads it.
const CommandDecl& root() {
  static const CommandDecl declared = define_cli();
  return declared;
}

// The name must be declared; the lookup's result is dereferenced without a check.
const CommandDecl& sub(std::string_view name) { return *find_subcommand(root(), name); }

// Commands without a description show only their name; the help line's description starts in the
// column used for all entries, so a change in the command list can shift it.
TEST(CliHelp, RootHelpListsTheCommandsInOrderWithAlignedColumns) {
  EXPECT_EQ(render(root_help(root()), false),
            "Tavrelle technician console CLI\n"
            "\n"
            "Usage: pelorin <COMMAND>\n"
            "\n"
            "Commands:\n"
            "  overview\n"
            "  sessions\n"
            "  join\n"
            "  leave\n"
            "  request-transfer\n"
            "  send-signal\n"
            "  poll-signals\n"
            "  request-frame\n"
            "  mouse-move\n"
            "  mouse-click\n"
            "  key-text\n"
            "  key-press\n"
            "  help              Print this message or the help of the given subcommand(s)\n"
            "\n"
            "Options:\n"
            "  -h, --help  Print help\n");
}

// The option column is as wide as "--participant-id <PARTICIPANT_ID>"; defaults follow in
// brackets, and "-h" takes the short-flag slot that the other options leave blank.
TEST(CliHelp, SubcommandHelpShowsEveryOptionWithItsDefault) {
  EXPECT_EQ(render(subcommand_help(root(), sub("join")), false),
            "Usage: pelorin join [OPTIONS] --session-id <SESSION_ID> --participant-id "
            "<PARTICIPANT_ID> --token <TOKEN>\n"
            "\n"
            "Options:\n"
            "      --relay <RELAY>                    [default: http://localhost:4100]\n"
            "      --session-id <SESSION_ID>\n"
            "      --participant-id <PARTICIPANT_ID>\n"
            "      --role <ROLE>                      [default: technician]\n"
            "      --token <TOKEN>\n"
            "  -h, --help                             Print help\n");
  // An option without a default, such as --save-dir, shows no bracket.
  EXPECT_EQ(render(subcommand_help(root(), sub("poll-signals")), false),
            "Usage: pelorin poll-signals [OPTIONS] --session-id <SESSION_ID> --participant-id "
            "<PARTICIPANT_ID>\n"
            "\n"
            "Options:\n"
            "      --relay <RELAY>                    [default: http://localhost:4100]\n"
            "      --session-id <SESSION_ID>\n"
            "      --participant-id <PARTICIPANT_ID>\n"
            "      --after <AFTER>                    [default: 0]\n"
            "      --save-dir <SAVE_DIR>\n"
            "  -h, --help                             Print help\n");
}

TEST(CliHelp, UsageLineNamesOnlyTheRequiredOptions) {
  // Commands whose options all have defaults show only "[OPTIONS]"; required options follow in
  // declaration order.
  const std::pair<std::string, std::string> cases[] = {
      {"sessions", "Usage: pelorin sessions [OPTIONS]"},
      {"overview", "Usage: pelorin overview [OPTIONS]"},
      {"send-signal",
       "Usage: pelorin send-signal [OPTIONS] --session-id <SESSION_ID> --participant-id "
       "<PARTICIPANT_ID> --kind <KIND> --payload <PAYLOAD> --token <TOKEN>"},
      {"mouse-move",
       "Usage: pelorin mouse-move [OPTIONS] --session-id <SESSION_ID> --participant-id "
       "<PARTICIPANT_ID> --to-participant-id <TO_PARTICIPANT_ID> --x <X> --y <Y> --token "
       "<TOKEN>"},
  };
  for (const auto& [name, usage] : cases) {
    // Names the failing subcommand in the test output.
    SCOPED_TRACE(name);
    EXPECT_EQ(render(usage_line(root(), &sub(name)), false), usage);
  }
  // With no subcommand the line ends in "<COMMAND>".
  EXPECT_EQ(render(usage_line(root(), nullptr), false), "Usage: pelorin <COMMAND>");
}

// Message, usage line and hint are separated by single blank lines.
TEST(CliHelp, UsageErrorHasMessageUsageAndHint) {
  EXPECT_EQ(
      render(usage_error(root(), &sub("sessions"), "unexpected argument '--rel' found"), false),
      "error: unexpected argument '--rel' found\n\n"
      "Usage: pelorin sessions [OPTIONS]\n\n"
      "For more information, try '--help'.\n");
}

// The error tag must be the first span, while the "Usage:" heading may appear anywhere in the
// text.
TEST(CliHelp, HeadingsAndErrorTagAreStyled) {
  const StyledText error = usage_error(root(), nullptr, "x");
  ASSERT_FALSE(error.spans.empty());
  EXPECT_EQ(error.spans.front().style, Style::kError);
  EXPECT_EQ(error.spans.front().text, "error:");
  bool usage_heading = false;
  for (const StyledSpan& span : error.spans) {
    usage_heading = usage_heading || (span.style == Style::kHeading && span.text == "Usage:");
  }
  EXPECT_TRUE(usage_heading);
}

}  // namespace
}  // namespace console
