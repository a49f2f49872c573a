/*
 * Checks the connection phase rules as pure predicates, with no sockets involved. The first test
 * walks every read and write phase pair through is_legal_phase_pair against a fixed 5 by 5 table.
 * The second test runs named single transitions through is_legal_read_step or is_legal_write_step.
 * SCOPED_TRACE names the pair or step in any failure message.
 */
#include "server/connection_phase.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

using R = ReadPhase;
using W = WritePhase;

TEST(ConnectionPhase, OnlyTheDocumentedPairsAreLegal) {
  // The order of these two arrays gives the row and column order of `legal` below, so reordering
  // either one changes what each cell means.
  const R reads[] = {R::kHead, R::kBody, R::kWaitingForBudget, R::kDiscarding, R::kIdle};
  const W writes[] = {W::kNone, W::kReplyPending, W::kWriting, W::kLingering, W::kClosed};
  // Rows as in the header's table.
  const bool legal[5][5] = {
      {true, false, false, false, false},  // head
      {true, false, true, false, false},   // body (writing: the interim reply)
      {true, false, false, false, false},  // waiting for the budget
      {true, true, true, true, false},     // discarding
      {true, true, true, true, true},      // idle
  };
  // All 25 combinations are checked, so any pair made legal or illegal outside the table fails
  // here. For example, r = 1 and w = 2 is body with writing, which the table marks true.
  for (int r = 0; r < 5; ++r) {
    for (int w = 0; w < 5; ++w) {
      SCOPED_TRACE(testing::Message() << "read " << r << ", write " << w);
      EXPECT_EQ(is_legal_phase_pair(reads[r], writes[w]), legal[r][w]);
    }
  }
}

TEST(ConnectionPhase, StepsFollowARequestThroughItsLife) {
  // One step of either side; `read_side` chooses the predicate that judges it.
  struct Step {
    const char* what;
    bool read_side;
    // `from` and `to` hold either enum as an int, so read and write steps share one array; they
    // are cast back at the call.
    int from;
    int to;
    bool legal;
  };
  const Step steps[] = {
      {"head complete, body read", true, int(R::kHead), int(R::kBody), true},
      {"body waits for room", true, int(R::kBody), int(R::kWaitingForBudget), true},
      {"room granted", true, int(R::kWaitingForBudget), int(R::kBody), true},
      {"a waiting body cannot be discarded", true, int(R::kWaitingForBudget), int(R::kDiscarding),
       false},
      {"a discarded body never turns into a head", true, int(R::kDiscarding), int(R::kHead), false},
      {"next head", true, int(R::kIdle), int(R::kHead), true},
      {"a body needs a head first", true, int(R::kIdle), int(R::kBody), false},
      {"handed over", false, int(W::kNone), int(W::kReplyPending), true},
      {"reply comes back", false, int(W::kReplyPending), int(W::kWriting), true},
      {"a pending reply is written before anything else", false, int(W::kReplyPending),
       int(W::kNone), false},
      {"written", false, int(W::kWriting), int(W::kNone), true},
      {"written, then linger", false, int(W::kNone), int(W::kLingering), true},
      {"no linger in the middle of a write", false, int(W::kWriting), int(W::kLingering), false},
      {"a closed connection stays closed", false, int(W::kClosed), int(W::kNone), false},
      {"anything may close", false, int(W::kReplyPending), int(W::kClosed), true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const bool legal =
        step.read_side ? is_legal_read_step(static_cast<R>(step.from), static_cast<R>(step.to))
                       : is_legal_write_step(static_cast<W>(step.from), static_cast<W>(step.to));
    EXPECT_EQ(legal, step.legal);
  }
}

}  // namespace
}  // namespace relay
