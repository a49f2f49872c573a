/*
 * Checks the declaration tree that define_cli builds: a root named pelorin with twelve
 * subcommands, each holding ordered option declarations and an argument group listing those
 * options. find_subcommand and find_option look items up by exact name. The after option's default
 * text is a view into one shared string, which fill_after_default_text writes. The file also
 * checks read_cli_matches, whose failures come back as a ParseExit rendered against the root's
 * usage line.
 */
#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_style.hpp"

namespace console {
namespace {

// One option in a compact form: "id!" required, "id?" optional, "id=text" default.
std::string describe(const OptionDecl& option) {
  // Required is checked first, so a required option with default text would still show "!"; an
  // option with neither shows "?".
  if (option.required) return option.id + "!";
  if (option.default_text) return option.id + "=" + std::string(*option.default_text);
  return option.id + "?";
}

struct SubcommandCase {
  std::string name;
  std::string group;
  std::vector<std::string> options;
};

TEST(CliDeclaration, RootDeclaresTwelveSubcommandsWithTheirOptionsInOrder) {
  // Every session subcommand starts with relay, session id and participant id, and the control
  // subcommands add to_participant_id. Token is not always last, as request-transfer and
  // send-signal show. Group ids match the names of the command types.
  const SubcommandCase expected[] = {
      {"overview", "Overview", {"api=http://localhost:4000/api", "seller_id=seller-quintaro"}},
      {"sessions", "Sessions", {"relay=http://localhost:4100"}},
      {"join",
       "Join",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "role=technician",
        "token!"}},
      {"leave",
       "Leave",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "role=technician",
        "token!"}},
      {"request-transfer",
       "RequestTransfer",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "role=technician",
        "token!", "file_name!", "direction!", "size_bytes!"}},
      {"send-signal",
       "SendSignal",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "kind!", "payload!",
        "to_participant_id?", "token!"}},
      {"poll-signals",
       "PollSignals",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "after=0", "save_dir?"}},
      {"request-frame",
       "RequestFrame",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "to_participant_id!",
        "token!"}},
      {"mouse-move",
       "MouseMove",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "to_participant_id!", "x!",
        "y!", "token!"}},
      {"mouse-click",
       "MouseClick",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "to_participant_id!",
        "button=left", "token!"}},
      {"key-text",
       "KeyText",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "to_participant_id!",
        "text!", "token!"}},
      {"key-press",
       "KeyPress",
       {"relay=http://localhost:4100", "session_id!", "participant_id!", "to_participant_id!",
        "key!", "token!"}},
  };
  const CommandDecl root = define_cli();
  ASSERT_EQ(root.subcommands.size(), std::size(expected));
  for (std::size_t i = 0; i < root.subcommands.size(); ++i) {
    const CommandDecl& sub = root.subcommands[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(sub.name, expected[i].name);
    std::vector<std::string> options;
    std::vector<std::string> ids;
    for (const OptionDecl& option : sub.options) {
      options.push_back(describe(option));
      ids.push_back(option.id);
    }
    EXPECT_EQ(options, expected[i].options);
    EXPECT_EQ(sub.group.id, expected[i].group);
    // The group holds every option id of the subcommand, in the same order as the options.
    EXPECT_EQ(sub.group.member_ids, ids);
    // Subcommands nest only one level deep.
    EXPECT_TRUE(sub.subcommands.empty());
  }
}

TEST(CliDeclaration, RootCarriesNameDescriptionSettingsAndNoOptions) {
  const CommandDecl root = define_cli();
  EXPECT_EQ(root.name, "pelorin");
  EXPECT_EQ(root.description, "Tavrelle technician console CLI");
  EXPECT_TRUE(root.subcommand_required);
  // help_when_no_argument makes a bare call print the root help instead of the missing-subcommand
  // error.
  EXPECT_TRUE(root.help_when_no_argument);
  EXPECT_TRUE(root.options.empty());
  EXPECT_EQ(root.group.id, "Cli");
  // The root group has no members because the root has no options.
  EXPECT_TRUE(root.group.member_ids.empty());
}

TEST(CliDeclaration, NamesFollowTheIdentifierAndTypesTheValue) {
  const CommandDecl root = define_cli();
  const CommandDecl* transfer = find_subcommand(root, "request-transfer");
  ASSERT_NE(transfer, nullptr);
  // find_option matches the dashed long name, formed from the id by turning underscores into
  // dashes, and the value name is the id in upper case. Looking up the id itself fails.
  const OptionDecl* size = find_option(*transfer, "size-bytes");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->id, "size_bytes");
  EXPECT_EQ(size->value_name, "SIZE_BYTES");
  EXPECT_EQ(size->type, ValueType::kUnsigned64);
  EXPECT_EQ(find_option(*transfer, "size_bytes"), nullptr);

  const CommandDecl* poll = find_subcommand(root, "poll-signals");
  ASSERT_NE(poll, nullptr);
  EXPECT_EQ(find_option(*poll, "after")->type, ValueType::kUnsigned64);
  EXPECT_EQ(find_option(*poll, "save-dir")->type, ValueType::kPath);
  const CommandDecl* move = find_subcommand(root, "mouse-move");
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(find_option(*move, "x")->type, ValueType::kSigned32);
  EXPECT_EQ(find_option(*move, "y")->type, ValueType::kSigned32);
  EXPECT_EQ(find_option(*move, "token")->type, ValueType::kText);
}

TEST(CliDeclaration, SubcommandNamesMatchExactlyOnly) {
  const CommandDecl root = define_cli();
  EXPECT_NE(find_subcommand(root, "sessions"), nullptr);
  EXPECT_EQ(find_subcommand(root, "sess"), nullptr);
  EXPECT_EQ(find_subcommand(root, "Sessions"), nullptr);
  EXPECT_EQ(find_subcommand(root, "sessions "), nullptr);
  // help is not a declared subcommand; the parser handles that word itself.
  EXPECT_EQ(find_subcommand(root, "help"), nullptr);
}

TEST(CliDeclaration, AfterDefaultIsOneSlotSharedByEveryDeclaration) {
  const CommandDecl first = define_cli();
  const CommandDecl second = define_cli();
  const auto after_default = [](const CommandDecl& root) {
    // default_text holds a string_view, so dereferencing it gives the view whose data pointer the
    // test compares.
    return *find_option(*find_subcommand(root, "poll-signals"), "after")->default_text;
  };
  EXPECT_EQ(after_default(first), "0");
  // Equal data pointers show that both declarations and after_default_text refer to one stored
  // string, not to copies, so changing that slot changes every declaration's default.
  EXPECT_EQ(after_default(first).data(), after_default(second).data());
  EXPECT_EQ(after_default(first).data(), after_default_text().data());
}

TEST(CliDeclaration, FillAfterDefaultTextWritesZero) {
  std::string slot = "stale";
  // The slot is overwritten rather than appended to, so the stale content is gone.
  fill_after_default_text(slot);
  EXPECT_EQ(slot, "0");
}

// Builds matches with one subcommand, keyed by underscore identifiers.
CliMatches matches_of(std::string name, std::map<std::string, OptionValue, std::less<>> values) {
  return CliMatches{SubcommandMatches{std::move(name), std::move(values)}};
}

TEST(CliMatches, ConvertsEachFieldByIdentifierAndType) {
  const auto cli =
      read_cli_matches(matches_of("poll-signals", {{"relay", std::string("r")},
                                                   {"session_id", std::string("s")},
                                                   {"participant_id", std::string("p")},
                                                   {"after", std::uint64_t{41}},
                                                   {"save_dir", std::filesystem::path("frames")}}));
  // The failure text is rendered plain so that the assertion message shows the reason.
  ASSERT_TRUE(cli.has_value()) << render(cli.error().text, false);
  const CliCommand expected = PollSignals{"r", "s", "p", 41, std::filesystem::path("frames")};
  EXPECT_EQ(cli->command, expected);
}

TEST(CliMatches, OptionalFieldWithoutValueIsAbsent) {
  const auto cli = read_cli_matches(matches_of("send-signal", {{"relay", std::string("r")},
                                                               {"session_id", std::string("s")},
                                                               {"participant_id", std::string("p")},
                                                               {"kind", std::string("k")},
                                                               {"payload", std::string("{}")},
                                                               {"token", std::string("t")}}));
  ASSERT_TRUE(cli.has_value()) << render(cli.error().text, false);
  EXPECT_EQ(std::get<SendSignal>(cli->command).to_participant_id, std::nullopt);
}

TEST(CliMatches, FailuresNameTheMissingPieceInDeclaredOrder) {
  struct Case {
    const char* label;
    CliMatches matches;
    std::string error;
  };
  // Conversion checks in order: subcommand presence, the exact name, then fields in declared
  // order. A value in the wrong alternative counts as missing, and only the first missing field is
  // named.
  const Case cases[] = {
      {"no subcommand", CliMatches{}, "a subcommand is required but one was not provided"},
      {"unknown name", matches_of("sess", {}), "the subcommand 'sess' wasn't recognized"},
      {"name differs in case", matches_of("Sessions", {}),
       "the subcommand 'Sessions' wasn't recognized"},
      {"empty matches", matches_of("sessions", {}),
       "the following required argument was not provided: relay"},
      {"first missing field wins",
       matches_of("join", {{"relay", std::string("r")}, {"participant_id", std::string("p")}}),
       "the following required argument was not provided: session_id"},
      {"number stored as text",
       matches_of("mouse-move", {{"relay", std::string("r")},
                                 {"session_id", std::string("s")},
                                 {"participant_id", std::string("p")},
                                 {"to_participant_id", std::string("d")},
                                 {"x", std::string("1")},
                                 {"y", std::int32_t{1}},
                                 {"token", std::string("t")}}),
       "the following required argument was not provided: x"},
      {"unsigned missing",
       matches_of("request-transfer", {{"relay", std::string("r")},
                                       {"session_id", std::string("s")},
                                       {"participant_id", std::string("p")},
                                       {"role", std::string("technician")},
                                       {"token", std::string("t")},
                                       {"file_name", std::string("f")},
                                       {"direction", std::string("upload")}}),
       "the following required argument was not provided: size_bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto cli = read_cli_matches(c.matches);
    ASSERT_FALSE(cli.has_value());
    // A conversion failure is reported like a usage error, against the root's usage line.
    EXPECT_EQ(cli.error().stream, OutputStream::kStderr);
    EXPECT_EQ(cli.error().exit_status, 2);
    // Unlike the parser's plural list, this message uses a singular heading and names one field
    // per error, followed by the root usage and the help hint.
    EXPECT_EQ(render(cli.error().text, false), "error: " + c.error +
                                                   "\n\nUsage: pelorin <COMMAND>\n\n"
                                                   "For more information, try '--help'.\n");
  }
}

}  // namespace
}  // namespace console
