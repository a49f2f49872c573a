/*
 * Checks read_cli_matches, which turns a CliMatches value into a CliCommand variant; the
 * CliMatches value is an optional subcommand name plus a map from option identifiers to typed
 * values. Inputs are built by hand with matches_of rather than by parsing, so each test controls
 * exactly which identifiers are present and which OptionValue alternative each one holds. On
 * failure the result is a message naming the first problem found: no subcommand, then an
 * unrecognised name, then the first field in declared order whose value is absent or of another
 * type.
 */
#include "cli/cli_matches.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Wraps one subcommand and its values. Keys are the underscore identifiers, not the dashed option
// names.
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
  ASSERT_TRUE(cli.has_value()) << cli.error();
  // The PollSignals fields follow the declared option order: relay, session, participant, after,
  // then save directory.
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
  ASSERT_TRUE(cli.has_value()) << cli.error();
  // to_participant_id is left out of the map entirely, and conversion must give nullopt for it
  // instead of failing.
  EXPECT_EQ(std::get<SendSignal>(cli->command).to_participant_id, std::nullopt);
}

TEST(CliMatches, FailuresNameTheMissingPieceInDeclaredOrder) {
  struct Case {
    const char* label;
    CliMatches matches;
    std::string error;
  };
  // Name lookup is exact and case-sensitive. In the "first missing field wins" case both
  // session_id and token are missing, yet only session_id, the earlier declared field, is named. A
  // value held in the wrong alternative, such as x stored as text, counts as missing rather than
  // as a type error.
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
    // ASSERT ends the whole test on a success, so error() is never read from a result that holds a
    // command.
    ASSERT_FALSE(cli.has_value());
    EXPECT_EQ(cli.error(), c.error);
  }
}

}  // namespace
}  // namespace console
