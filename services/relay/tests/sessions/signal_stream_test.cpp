/*
 * Tests the signal stream of a RelaySession. append_signal numbers each signal from next_sequence,
 * names it signal-N and keeps only the newest kSignalCap. first_index_after and signals_after read
 * the kept signals that come after a sequence number. Helpers build minimal signals and sessions
 * whose numbering starts at a chosen sequence. The last test checks random appends and reads
 * against a vector that keeps every signal.
 */
#include "sessions/signal_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace relay {
namespace {

RelaySignal signal_from(std::string from, std::optional<std::string> to = std::nullopt) {
  RelaySignal signal;
  signal.from_participant_id = std::move(from);
  signal.to_participant_id = std::move(to);
  signal.kind = "capture.request";
  signal.created_at = "1700000000";
  return signal;
}

std::vector<std::uint64_t> stream_sequences(const std::vector<const StoredSignal*>& signals) {
  std::vector<std::uint64_t> sequences;
  for (const StoredSignal* signal : signals) sequences.push_back(signal->sequence());
  return sequences;
}

// A session holding signals `first` to `last`, as a stream that has dropped the ones before.
RelaySession session_holding(std::uint64_t first, std::uint64_t last) {
  RelaySession session;
  // Setting next_sequence first makes the first kept signal carry first, as if earlier ones had
  // been dropped, so session_holding(10, 14) keeps sequences 10 to 14.
  session.next_sequence = first;
  for (std::uint64_t n = first; n <= last; ++n) append_signal(session, signal_from("p1"));
  return session;
}

const auto kKeepAll = [](const StoredSignal&) { return true; };

TEST(SignalStream, AppendNumbersSignalsFromTheSessionsNextSequence) {
  RelaySession session;
  // A fresh session numbers from 1, and append_signal returns the sequence it assigned.
  EXPECT_EQ(append_signal(session, signal_from("p1")), 1u);
  EXPECT_EQ(append_signal(session, signal_from("p2", "p1")), 2u);

  ASSERT_EQ(session.signals.size(), 2u);
  EXPECT_EQ(session.signals[0].signal_id(), "signal-1");
  EXPECT_EQ(session.signals[0].sequence(), 1u);
  EXPECT_EQ(session.signals[1].signal_id(), "signal-2");
  EXPECT_EQ(session.signals[1].sequence(), 2u);
  EXPECT_EQ(session.signals[1].texts().from_participant_id, "p2");
  EXPECT_EQ(session.signals[1].texts().to_participant_id, "p1");
  EXPECT_EQ(session.next_sequence, 3u);
}

TEST(SignalStream, AppendOverwritesWhateverNumberTheSignalCarried) {
  RelaySession session;
  session.next_sequence = 41;
  RelaySignal signal = signal_from("p1");
  // The sequence and id set on the record are ignored, and the session's next number, 41, is used
  // for both.
  signal.sequence = 7;
  signal.signal_id = "signal-7";
  append_signal(session, signal);
  EXPECT_EQ(session.signals.back().sequence(), 41u);
  EXPECT_EQ(session.signals.back().signal_id(), "signal-41");
}

TEST(SignalStream, The501stSignalPushesTheOldestOut) {
  RelaySession session;
  // 500 appends fill the stream exactly, which the next assertion checks against kSignalCap.
  for (int i = 0; i < 500; ++i) append_signal(session, signal_from("p1"));
  ASSERT_EQ(session.signals.size(), kSignalCap);
  EXPECT_EQ(session.signals.front().sequence(), 1u);

  // One more append evicts sequence 1, keeps the size at 500 and continues the numbering, so
  // next_sequence becomes 502.
  append_signal(session, signal_from("p1"));
  ASSERT_EQ(session.signals.size(), 500u);
  EXPECT_EQ(session.signals.front().sequence(), 2u);
  EXPECT_EQ(session.signals.back().sequence(), 501u);
  EXPECT_EQ(session.signals.back().signal_id(), "signal-501");
  EXPECT_EQ(session.next_sequence, 502u);
}

TEST(SignalStream, FirstIndexAfterIsFoundFromTheFrontSequence) {
  const RelaySession trimmed = session_holding(10, 14);  // sequences 10..14 at indexes 0..4
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::uint64_t after;
    std::size_t index;
  } cases[] = {
      {0, 0}, {9, 0}, {10, 1}, {12, 3}, {13, 4}, {14, 5}, {15, 5}, {kMax - 1, 5}, {kMax, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(first_index_after(trimmed.signals, c.after), c.index);
  }
  // An empty stream gives index 0 whatever after is.
  EXPECT_EQ(first_index_after({}, 0), 0u);
  EXPECT_EQ(first_index_after({}, kMax), 0u);
}

TEST(SignalStream, ReadAfterReturnsOnlyLaterSignalsThatPassThePredicate) {
  RelaySession session;
  for (const char* from : {"p1", "p2", "p1", "p2", "p1"}) append_signal(session, signal_from(from));

  // after is exclusive, so after 3 returns 4 and 5.
  EXPECT_EQ(stream_sequences(signals_after(session.signals, 0, kKeepAll)),
            (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(stream_sequences(signals_after(session.signals, 3, kKeepAll)),
            (std::vector<std::uint64_t>{4, 5}));
  // The predicate applies only past the sequence cut, so after 1 with sender p1 leaves 3 and 5.
  EXPECT_EQ(stream_sequences(signals_after(
                session.signals, 1,
                [](const StoredSignal& s) { return s.texts().from_participant_id == "p1"; })),
            (std::vector<std::uint64_t>{3, 5}));
  // Reading after the newest sequence returns nothing.
  EXPECT_TRUE(signals_after(session.signals, 5, kKeepAll).empty());
}

TEST(SignalStream, ReadBelowTheOldestKeptSignalStartsAtTheOldest) {
  RelaySession session;
  // 503 appends drop 1 to 3, so a read after 1 cannot return the dropped 2 and 3 and starts at the
  // oldest kept signal, 4.
  for (int i = 0; i < 503; ++i) append_signal(session, signal_from("p1"));
  const std::vector<const StoredSignal*> read = signals_after(session.signals, 1, kKeepAll);
  ASSERT_EQ(read.size(), 500u);
  EXPECT_EQ(read.front()->sequence(), 4u);
  EXPECT_EQ(read.back()->sequence(), 503u);
}

// Random appends and reads against a plain vector that keeps every signal and is searched from
// the start: the stream must keep the newest kSignalCap and read exactly what the model reads.
TEST(SignalStream, MatchesAPlainVectorModelUnderRandomAppendsAndReads) {
  // A fixed seed makes the 3000 steps repeat exactly.
  std::mt19937_64 random(20240611);
  const std::vector<std::string> participants = {"p1", "p2", "p3"};
  RelaySession session;
  std::vector<RelaySignal> model;
  std::uint64_t model_next = 1;

  for (int step = 0; step < 3000; ++step) {
    // Two steps in three append, from a random sender and with a random recipient half the time.
    if (random() % 3 != 0) {
      RelaySignal signal = signal_from(participants[random() % 3]);
      if (random() % 2) signal.to_participant_id = participants[random() % 3];
      append_signal(session, signal);
      // The model numbers its own copy from 1, as the session must.
      signal.sequence = model_next++;
      model.push_back(signal);
      continue;
    }
    // after ranges up to 19 past the next number, so reads past the newest signal and before the
    // oldest kept one both occur.
    const std::uint64_t after = random() % (model_next + 20);
    const std::string& who = participants[random() % 3];
    std::vector<std::uint64_t> expected;
    // Model signals older than the newest kSignalCap are skipped. For example, with 520 model
    // signals, reading starts at index 20.
    const std::size_t oldest_kept = model.size() > kSignalCap ? model.size() - kSignalCap : 0;
    for (std::size_t i = oldest_kept; i < model.size(); ++i) {
      if (model[i].sequence > after && model[i].from_participant_id == who) {
        expected.push_back(model[i].sequence);
      }
    }
    SCOPED_TRACE("step " + std::to_string(step) + " after " + std::to_string(after));
    const auto keep = [&](const StoredSignal& s) { return s.texts().from_participant_id == who; };
    ASSERT_EQ(stream_sequences(signals_after(session.signals, after, keep)), expected);
  }
  // At the end the numbering, the kept count and the newest sequence must all match the model.
  ASSERT_EQ(session.next_sequence, model_next);
  ASSERT_EQ(session.signals.size(), std::min<std::size_t>(model.size(), kSignalCap));
  EXPECT_EQ(session.signals.back().sequence(), model.back().sequence);
}

}  // namespace
}  // namespace relay
