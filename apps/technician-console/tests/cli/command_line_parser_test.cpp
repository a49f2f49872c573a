/*
 * Drives parse_arguments over the real declaration from define_cli and checks each way parsing can
 * end early. Every early end is a ParseExit carrying an output stream, an exit status and styled
 * text. The tests render that text without colour and look for one fragment that identifies the
 * exit. Help requests go to stdout with status 0, while usage errors and a bare call with no
 * arguments go to stderr with status 2 and carry the usage line of the command being parsed. A
 * successful parse gives CliMatches with defaults filled in.
 */
#include "cli/command_line_parser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_declaration.hpp"
#include "cli/cli_style.hpp"
#include "commands/command_table.hpp"

namespace console {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Parses against the full declaration from define_cli; args holds no program name, only the words
// after it.
ParseResult<CliMatches> parse(const std::vector<std::string>& args) {
  return parse_arguments(define_cli(), args);
}

struct ExitCase {
  std::vector<std::string> args;
  OutputStream stream;
  int exit_status;
  std::string fragment;  // a part of the text that shows which exit it is
};

void expect_exits(const std::vector<ExitCase>& cases) {
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParseResult<CliMatches> outcome = parse(c.args);
    ASSERT_FALSE(outcome.has_value()) << "the parse succeeded";
    const ParseExit* exit = &outcome.error();
    EXPECT_EQ(exit->stream, c.stream);
    EXPECT_EQ(exit->exit_status, c.exit_status);
    // Rendering with colour off keeps escape sequences out of the text the fragment is searched
    // in.
    EXPECT_THAT(render(exit->text, false), HasSubstr(c.fragment));
  }
}

constexpr auto kOut = OutputStream::kStdout;
constexpr auto kErr = OutputStream::kStderr;
// Expected start of the root help: the description, a blank line, then the root usage line.
const std::string kRootHelpHead = "Tavrelle technician console CLI\n\nUsage: pelorin <COMMAND>\n";
// Usage lists the required options after [OPTIONS] in declared order; the defaulted relay and role
// fall under [OPTIONS].
const std::string kJoinUsage =
    "Usage: pelorin join [OPTIONS] --session-id <SESSION_ID> --participant-id "
    "<PARTICIPANT_ID> --token <TOKEN>\n";

TEST(CommandLineParser, HelpGoesToStdoutWithStatusZeroAndNoArgumentToStderrWithTwo) {
  // An empty argument list shows the root help, but as an error on stderr with status 2, because
  // the root asks for help when given no argument. Help wins over whatever follows it: "--help
  // sessions" still shows the root help, "join --help" shows join's usage even though its required
  // options are missing, and "--bogus" after "--help" is never examined. The word help only acts
  // at the root, where "help join" shows join's help and "help help" shows the root's.
  expect_exits({
      {{}, kErr, 2, kRootHelpHead},
      {{"--help"}, kOut, 0, kRootHelpHead},
      {{"-h"}, kOut, 0, kRootHelpHead},
      {{"help"}, kOut, 0, kRootHelpHead},
      {{"help", "help"}, kOut, 0, kRootHelpHead},
      {{"--help", "sessions"}, kOut, 0, kRootHelpHead},
      {{"help", "join"}, kOut, 0, kJoinUsage},
      {{"join", "--help"}, kOut, 0, kJoinUsage},
      {{"join", "--session-id", "s", "-h"}, kOut, 0, kJoinUsage},
      {{"sessions", "--help", "--bogus"}, kOut, 0, "Usage: pelorin sessions [OPTIONS]\n"},
  });
}

TEST(CommandLineParser, RootRejectsUnknownSubcommandsAndEveryOptionButHelp) {
  // The root has no options of its own, so options that subcommands declare are rejected when they
  // come before the subcommand name. With the "=" form the error names only the part before "=".
  // No version flag is declared. Arguments are checked left to right, so "--bogus --help" fails on
  // "--bogus" before help is reached. After help, exactly one known subcommand name may follow.
  expect_exits({
      {{"sess"}, kErr, 2, "error: unrecognized subcommand 'sess'\n\nUsage: pelorin <COMMAND>\n"},
      {{"Sessions"}, kErr, 2, "error: unrecognized subcommand 'Sessions'"},
      {{""}, kErr, 2, "error: unrecognized subcommand ''"},
      {{"--relay", "x", "sessions"},
       kErr,
       2,
       "error: unexpected argument '--relay' found\n\nUsage: pelorin <COMMAND>\n"},
      {{"--relay=x", "sessions"}, kErr, 2, "error: unexpected argument '--relay' found"},
      {{"--version"}, kErr, 2, "error: unexpected argument '--version' found"},
      {{"-V"}, kErr, 2, "error: unexpected argument '-V' found"},
      {{"--bogus", "--help"}, kErr, 2, "error: unexpected argument '--bogus' found"},
      {{"help", "sess"}, kErr, 2, "error: unrecognized subcommand 'sess'"},
      {{"help", "join", "extra"}, kErr, 2, "error: unexpected argument 'extra' found"},
      {{"help", "--relay"}, kErr, 2, "error: unexpected argument '--relay' found"},
  });
}

TEST(CommandLineParser, SubcommandRejectsUndeclaredAbbreviatedAndBareArguments) {
  // Long names need an exact match, so "--rel" is not a prefix of "--relay", and options of other
  // subcommands, such as role, are unknown here. Sessions takes no positional arguments, and "-",
  // "--" and "help" are all rejected as such rather than treated as markers. The help flag takes
  // no value, so "--help=x" is an error.
  expect_exits({
      {{"sessions", "--rel", "x"},
       kErr,
       2,
       "error: unexpected argument '--rel' found\n\nUsage: pelorin sessions [OPTIONS]\n"},
      {{"sessions", "--rel=x"}, kErr, 2, "error: unexpected argument '--rel' found"},
      {{"sessions", "--role", "x"}, kErr, 2, "error: unexpected argument '--role' found"},
      {{"sessions", "--version"}, kErr, 2, "error: unexpected argument '--version' found"},
      {{"sessions", "-V"}, kErr, 2, "error: unexpected argument '-V' found"},
      {{"sessions", "extra"}, kErr, 2, "error: unexpected argument 'extra' found"},
      {{"sessions", "-"}, kErr, 2, "error: unexpected argument '-' found"},
      {{"sessions", "--"}, kErr, 2, "error: unexpected argument '--' found"},
      {{"sessions", "help"}, kErr, 2, "error: unexpected argument 'help' found"},
      {{"sessions", "--bogus", "--help"}, kErr, 2, "error: unexpected argument '--bogus' found"},
      {{"sessions", "--help=x"},
       kErr,
       2,
       "error: unexpected value 'x' for '--help' found; no more were expected"},
  });
}

TEST(CommandLineParser, EachOptionTakesExactlyOneValueOnce) {
  // A repeated option is rejected even when both values are the same. A token naming a declared
  // option, such as "--help" or "--session-id", is not taken as the missing value; an undeclared
  // one such as "--bogus" is reported as unexpected instead. A token starting with a single dash
  // is not taken as a value either, which is why values like "-x" need the "=" form.
  expect_exits({
      {{"sessions", "--relay", "a", "--relay", "b"},
       kErr,
       2,
       "error: the argument '--relay <RELAY>' cannot be used multiple times"},
      {{"sessions", "--relay=a", "--relay=a"},
       kErr,
       2,
       "error: the argument '--relay <RELAY>' cannot be used multiple times"},
      {{"sessions", "--relay"},
       kErr,
       2,
       "error: a value is required for '--relay <RELAY>' but none was supplied"},
      {{"sessions", "--relay", "--help"},
       kErr,
       2,
       "error: a value is required for '--relay <RELAY>' but none was supplied"},
      {{"join", "--token", "--session-id", "s"},
       kErr,
       2,
       "error: a value is required for '--token <TOKEN>' but none was supplied"},
      {{"sessions", "--relay", "--bogus"}, kErr, 2, "error: unexpected argument '--bogus' found"},
      {{"send-signal", "--payload", "-x"}, kErr, 2, "error: unexpected argument '-x' found"},
  });
}

TEST(CommandLineParser, MissingRequiredOptionsAreAllNamedInOneError) {
  // All missing required options are gathered into one error in declared order, and the heading
  // stays plural even when only one option is missing. Defaulted options such as relay and role
  // are never listed. The message goes on with a blank line and the subcommand's usage.
  expect_exits({
      {{"join", "--session-id", "s", "--participant-id", "p"},
       kErr,
       2,
       "error: the following required arguments were not provided:\n  --token <TOKEN>\n\n" +
           kJoinUsage},
      {{"join", "--participant-id", "p"},
       kErr,
       2,
       "were not provided:\n  --session-id <SESSION_ID>\n  --token <TOKEN>\n\n"},
      {{"request-frame", "--session-id", "s", "--participant-id", "p", "--token", "t"},
       kErr,
       2,
       "were not provided:\n  --to-participant-id <TO_PARTICIPANT_ID>\n\n"},
      {{"mouse-move"},
       kErr,
       2,
       "were not provided:\n  --session-id <SESSION_ID>\n  --participant-id <PARTICIPANT_ID>\n"
       "  --to-participant-id <TO_PARTICIPANT_ID>\n  --x <X>\n  --y <Y>\n  --token <TOKEN>\n\n"},
  });
}

TEST(CommandLineParser, ValuesThatFailTheirTypeNameOptionValueAndReason) {
  const std::vector<std::string> move = {
      "mouse-move", "--session-id", "s", "--participant-id", "p", "--to-participant-id",
      "d",          "--token",      "t"};
  const auto with = [](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Negative numbers need the "=" form, since "-5" as a separate token is read as an unknown
  // argument. A value error names the raw value, the option with its placeholder, and the reason
  // from the value parser. It is reported even when required options are also missing, as with
  // "--x=1.5" without "--y". An empty value, after "=" or as its own token, is parsed rather than
  // treated as missing. Invalid UTF-8 in a value is shown with its bad bytes replaced.
  expect_exits({
      {with(move, {"--x", "-5", "--y", "1"}), kErr, 2, "error: unexpected argument '-5' found"},
      {with(move, {"--x=2147483648", "--y=0"}), kErr, 2,
       "error: invalid value '2147483648' for '--x <X>': 2147483648 is not in "
       "-2147483648..=2147483647"},
      {with(move, {"--x=0", "--y=-2147483649"}), kErr, 2,
       "error: invalid value '-2147483649' for '--y <Y>': -2147483649 is not in "
       "-2147483648..=2147483647"},
      {with(move, {"--x=1.5"}), kErr, 2,
       "error: invalid value '1.5' for '--x <X>': invalid digit found in string"},
      {{"poll-signals", "--after=-1"},
       kErr,
       2,
       "error: invalid value '-1' for '--after <AFTER>': invalid digit found in string"},
      {{"poll-signals", "--after", "1.5"},
       kErr,
       2,
       "error: invalid value '1.5' for '--after <AFTER>': invalid digit found in string"},
      {{"poll-signals", "--after="},
       kErr,
       2,
       "error: invalid value '' for '--after <AFTER>': cannot parse integer from empty string"},
      {{"poll-signals", "--save-dir="},
       kErr,
       2,
       "error: invalid value '' for '--save-dir <SAVE_DIR>': the path must not be empty"},
      {{"poll-signals", "--save-dir", ""},
       kErr,
       2,
       "error: invalid value '' for '--save-dir <SAVE_DIR>': the path must not be empty"},
      {{"request-transfer", "--size-bytes", "18446744073709551616"},
       kErr,
       2,
       "error: invalid value '18446744073709551616' for '--size-bytes <SIZE_BYTES>': number too "
       "large to fit in target type"},
      {{"key-text", "--text", "a\xFF"},
       kErr,
       2,
       "error: invalid value 'a\xEF\xBF\xBD' for '--text <TEXT>': invalid UTF-8 was detected"},
  });
}

TEST(CommandLineParser, MatchesHoldGivenValuesAndDefaultsButNoAbsentOptional) {
  // The "=" form and the separate-token form fill the map the same way.
  const ParseResult<CliMatches> outcome =
      parse({"poll-signals", "--session-id", "s", "--participant-id=p"});
  ASSERT_TRUE(outcome.has_value());
  const CliMatches* matches = &*outcome;
  ASSERT_TRUE(matches->subcommand.has_value());
  const SubcommandMatches& sub = *matches->subcommand;
  EXPECT_EQ(sub.name, "poll-signals");
  // Four entries: the two given values plus the defaults for relay and after. save_dir has no
  // default, so it gets no entry at all.
  EXPECT_EQ(sub.values.size(), 4u);
  EXPECT_EQ(std::get<std::string>(sub.values.at("relay")), "http://localhost:4100");
  EXPECT_EQ(std::get<std::string>(sub.values.at("session_id")), "s");
  EXPECT_EQ(std::get<std::string>(sub.values.at("participant_id")), "p");
  EXPECT_EQ(std::get<std::uint64_t>(sub.values.at("after")), 0u);
  EXPECT_FALSE(sub.values.contains("save_dir"));
}

TEST(CommandLineParser, RootWithoutHelpSettingReportsMissingSubcommand) {
  CommandDecl root = define_cli();
  // With this setting off, an empty argument list falls through to the missing-subcommand check
  // and becomes an ordinary error.
  root.help_when_no_argument = false;
  const ParseResult<CliMatches> outcome = parse_arguments(root, {});
  ASSERT_FALSE(outcome.has_value());
  const ParseExit* exit = &outcome.error();
  EXPECT_EQ(exit->exit_status, 2);
  EXPECT_THAT(render(exit->text, false),
              StartsWith("error: a subcommand is required but one was not provided\n"));
}

}  // namespace
}  // namespace console
