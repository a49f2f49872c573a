/*
 * Checks the whole path from argument strings to a CliCommand. parse_cli parses against the
 * declaration and converts the matches, and parse_command_line does the same starting from argc
 * and argv. Successful cases are compared as whole command variants, while failures must pass the
 * parser's ParseExit through unchanged. exit_text renders such an exit, choosing colour at render
 * time.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <test_support/scoped_environment.hpp>

#include "cli/cli_style.hpp"

namespace console {
namespace {

// The relay default shared by every session subcommand.
constexpr const char* kDefaultRelay = "http://localhost:4100";

struct CliCase {
  std::vector<std::string> args;
  CliCommand expected;
};

void expect_commands(const std::vector<CliCase>& cases) {
  for (const CliCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto parsed = parse_cli(c.args);
    // A failure is reported with its rendered text, and the loop moves on to the next case instead
    // of stopping.
    if (!parsed) {
      ADD_FAILURE() << "exit " << parsed.error().exit_status << ": "
                    << render(parsed.error().text, false);
      continue;
    }
    // Comparing the variant index first makes a wrong subcommand show up as such, apart from any
    // field differences.
    EXPECT_EQ(parsed->command.index(), c.expected.index());
    EXPECT_TRUE(parsed->command == c.expected);
  }
}

TEST(CliParse, OptionlessSubcommandsTakeTheirDefaults) {
  // An option value is everything after the first "=", so "--relay=--x=y" keeps "--x=y". A lone
  // "-" as its own token is a value, not an unknown argument. Overview has its own API and seller
  // defaults, not the relay default.
  expect_commands({
      {{"sessions"}, Sessions{kDefaultRelay}},
      {{"overview"}, Overview{"http://localhost:4000/api", "seller-quintaro"}},
      {{"overview", "--seller-id", "s9", "--api=https://crm.example/api/"},
       Overview{"https://crm.example/api/", "s9"}},
      {{"sessions", "--relay", "-"}, Sessions{"-"}},
      {{"sessions", "--relay=--x=y"}, Sessions{"--x=y"}},
  });
}

TEST(CliParse, SessionCommandsReadOptionsInAnyOrderAndDefaultTheRole) {
  // Options may come in any order and mix both forms, and role falls back to technician.
  // "--token=" gives an empty token, not an error, and the size accepts the full unsigned 64-bit
  // range.
  expect_commands({
      {{"join", "--session-id", "s", "--participant-id", "p", "--token", "t"},
       Join{kDefaultRelay, "s", "p", "technician", "t"}},
      {{"join", "--token=t", "--role", "operator", "--participant-id=p", "--relay", "r",
        "--session-id", "s"},
       Join{"r", "s", "p", "operator", "t"}},
      {{"leave", "--session-id", "s", "--participant-id", "p", "--token="},
       Leave{kDefaultRelay, "s", "p", "technician", ""}},
      {{"request-transfer", "--session-id", "s", "--participant-id", "p", "--token", "t",
        "--file-name", "a,b.log", "--direction", "upload", "--size-bytes", "18446744073709551615"},
       RequestTransfer{kDefaultRelay, "s", "p", "technician", "t", "a,b.log", "upload",
                       18446744073709551615ULL}},
  });
}

TEST(CliParse, SignalCommandsKeepOptionalFieldsAbsentWhenNotGiven) {
  // "--payload=-x" lets a dash-leading value through. An empty kind is accepted, and save_dir
  // keeps spaces and a trailing slash.
  expect_commands({
      {{"send-signal", "--session-id", "s", "--participant-id", "p", "--kind", "k", "--payload=-x",
        "--token", "t"},
       SendSignal{kDefaultRelay, "s", "p", "k", "-x", std::nullopt, "t"}},
      {{"send-signal", "--session-id", "s", "--participant-id", "p", "--kind", "", "--payload",
        "{}", "--to-participant-id", "d", "--token", "t"},
       SendSignal{kDefaultRelay, "s", "p", "", "{}", "d", "t"}},
      {{"poll-signals", "--session-id", "s", "--participant-id", "p"},
       PollSignals{kDefaultRelay, "s", "p", 0, std::nullopt}},
      {{"poll-signals", "--session-id", "s", "--participant-id", "p", "--after", "+7", "--save-dir",
        "frames dir/"},
       PollSignals{kDefaultRelay, "s", "p", 7, std::filesystem::path("frames dir/")}},
  });
}

TEST(CliParse, ControlCommandsReadSignedCoordinatesAndDefaultTheButton) {
  // Options every control subcommand requires; the lambda puts them right after the subcommand
  // name and before the per-case options.
  const std::vector<std::string> head = {"--session-id",        "s", "--participant-id", "p",
                                         "--to-participant-id", "d", "--token",          "t"};
  const auto command = [&](std::string name, std::vector<std::string> tail) {
    std::vector<std::string> args{std::move(name)};
    args.insert(args.end(), head.begin(), head.end());
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
  };
  // The smallest 32-bit value is written as -2147483647 - 1 because 2147483648 alone does not fit
  // in int before negation. The button defaults to left, and key text keeps its UTF-8 bytes and
  // commas as given.
  expect_commands({
      {command("request-frame", {}), RequestFrame{kDefaultRelay, "s", "p", "d", "t"}},
      {command("mouse-move", {"--x=-5", "--y=+7"}),
       MouseMove{kDefaultRelay, "s", "p", "d", -5, 7, "t"}},
      {command("mouse-move", {"--x=-2147483648", "--y", "2147483647"}),
       MouseMove{kDefaultRelay, "s", "p", "d", -2147483647 - 1, 2147483647, "t"}},
      {command("mouse-click", {}), MouseClick{kDefaultRelay, "s", "p", "d", "left", "t"}},
      {command("mouse-click", {"--button", "right"}),
       MouseClick{kDefaultRelay, "s", "p", "d", "right", "t"}},
      {command("key-text", {"--text", ""}), KeyText{kDefaultRelay, "s", "p", "d", "", "t"}},
      {command("key-text", {"--text=h\xC3\xA9llo, world"}),
       KeyText{kDefaultRelay, "s", "p", "d", "h\xC3\xA9llo, world", "t"}},
      {command("key-press", {"--key", "Enter"}),
       KeyPress{kDefaultRelay, "s", "p", "d", "Enter", "t"}},
  });
}

TEST(CliParse, ParserExitsPassThroughUnchanged) {
  // Join with only a session id, so two required options are missing.
  const auto parsed = parse_cli(std::vector<std::string>{"join", "--session-id", "s"});
  ASSERT_FALSE(parsed.has_value());
  const ParseExit* exit = &parsed.error();
  EXPECT_EQ(exit->stream, OutputStream::kStderr);
  EXPECT_EQ(exit->exit_status, 2);
  // The full message ends with a hint to try --help after the usage line.
  EXPECT_EQ(render(exit->text, false),
            "error: the following required arguments were not provided:\n"
            "  --participant-id <PARTICIPANT_ID>\n  --token <TOKEN>\n\n"
            "Usage: pelorin join [OPTIONS] --session-id <SESSION_ID> --participant-id "
            "<PARTICIPANT_ID> --token <TOKEN>\n\n"
            "For more information, try '--help'.\n");
}

TEST(CliParse, CommandLineSkipsTheProgramNameAndRendersPlainOffTerminal) {
  const char* argv[] = {"/any/path/pelorin", "sessions", "--relay", "r"};
  // argv[0] is skipped whatever its path, and argc gives how many entries are read.
  const auto parsed = parse_command_line(4, argv);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->command, CliCommand{Sessions{"r"}});

  // With NO_COLOR set no escape sequence appears, even when the tests run on a terminal.
  const char* help_argv[] = {"pelorin", "--help"};
  const auto help = parse_command_line(2, help_argv);
  ASSERT_FALSE(help.has_value());
  // NO_COLOR is in effect only while exit_text runs, so the colour choice must be made during
  // rendering for this check to hold.
  const std::string text = [&] {
    const test_support::ScopedEnvironment no_color(
        test_support::ScopedEnvironment::Settings{{"NO_COLOR", "1"}});
    return exit_text(help.error());
  }();
  EXPECT_EQ(help.error().stream, OutputStream::kStdout);
  EXPECT_EQ(help.error().exit_status, 0);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // rfind from position 0 can only match at the start, so this checks that the text begins with
  // the root description.
  EXPECT_EQ(text.rfind("Tavrelle technician console CLI\n", 0), 0u);
}

}  // namespace
}  // namespace console
