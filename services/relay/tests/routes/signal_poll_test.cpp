/*
 * Tests reading the signal poll query. parse_poll_after reads the after count, and read_poll_query
 * takes participant_id and after from a raw query. passes_poll_filter decides which stored signals
 * one poller sees.
 */
#include "routes/signal_poll.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace relay {
namespace {

TEST(SignalPoll, AfterAcceptsAnOptionalPlusAndDigitsAndCountsAnythingElseAsZero) {
  // Only one optional plus followed by ASCII digits is read, and leading zeros are allowed.
  // Anything else gives 0, and so does any value past the largest uint64_t, such as
  // 18446744073709551616, rather than an error or a clamp.
  const struct {
    std::string_view text;
    std::uint64_t after;
  } cases[] = {
      {"5", 5},
      {"+5", 5},
      {"007", 7},
      {"+007", 7},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615u},
      {"+18446744073709551615", 18446744073709551615u},
      {"000018446744073709551615", 18446744073709551615u},
      {"18446744073709551616", 0},
      {"99999999999999999999999", 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"-1", 0},
      {"-0", 0},
      {"++5", 0},
      {"+-5", 0},
      {"abc", 0},
      {"5a", 0},
      {"5 ", 0},
      {" 5", 0},
      {"5.0", 0},
      {"0x10", 0},
      {"%35", 0},
      {"\xD9\xA5", 0},  // ARABIC-INDIC DIGIT FIVE: not an ASCII digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(parse_poll_after(c.text), c.after);
  }
}

TEST(SignalPoll, QueryValuesAreTakenUndecodedAndAbsentOnesHaveDefaults) {
  // The first occurrence of each key wins, and later ones are ignored even when the first after is
  // unreadable. Values split at their first equals sign and keep percent escapes and plus signs. A
  // key with no equals sign counts as absent.
  const struct {
    std::optional<std::string_view> query;
    std::optional<std::string_view> participant;
    std::uint64_t after;
  } cases[] = {
      {std::nullopt, std::nullopt, 0},
      {"", std::nullopt, 0},
      {"after=3", std::nullopt, 3},
      {"participant_id=p1", "p1", 0},
      {"participant_id=", "", 0},
      {"participant_id", std::nullopt, 0},
      {"participant_id=p%201&after=+4", "p%201", 4},
      {"after=9&participant_id=a=b&after=2&participant_id=c", "a=b", 9},
      {"after=x&after=5", std::nullopt, 0},
      {"participant_id=p+1", "p+1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query ? std::string(*c.query) : "no query");
    const PollQuery poll = read_poll_query(c.query);
    EXPECT_EQ(poll.participant, c.participant);
    EXPECT_EQ(poll.after, c.after);
  }
}

TEST(SignalPoll, FilterKeepsBroadcastsAndSignalsToOrFromThePoller) {
  const std::optional<std::string_view> kNobody;
  // An empty participant id counts as a real id, not a missing one, so it still hides signals
  // between two others. Only an absent participant lets every signal through, and ids compare with
  // exact letter case.
  const struct {
    const char* why;
    std::string from;
    std::optional<std::string> to;
    std::optional<std::string_view> participant;
    bool passes;
  } cases[] = {
      {"broadcast", "p2", std::nullopt, "p1", true},
      {"addressed to the poller", "p2", "p1", "p1", true},
      {"sent by the poller", "p1", "p2", "p1", true},
      {"sent by the poller to itself", "p1", "p1", "p1", true},
      {"between two others", "p2", "p3", "p1", false},
      {"no participant named", "p2", "p3", kNobody, true},
      {"letter case differs", "p2", "P1", "p1", false},
      {"empty participant, broadcast", "p2", std::nullopt, "", true},
      {"empty participant, to the empty id", "p2", "", "", true},
      {"empty participant, from the empty id", "", "p2", "", true},
      {"empty participant, between others", "p2", "p3", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<std::string_view> to;
    if (c.to) to = *c.to;
    // Every signal gets sequence 1 and the same last three values; only the sender and the
    // recipient vary between cases.
    const StoredSignal signal(1, {c.from, to, "k", "null", "1"});
    EXPECT_EQ(passes_poll_filter(signal, c.participant), c.passes);
  }
}

}  // namespace
}  // namespace relay
