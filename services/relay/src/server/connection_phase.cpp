// The phases of one connection: what its read side and its write side are doing.
#include "server/connection_phase.hpp"

namespace relay {

bool is_legal_phase_pair(ReadPhase read, WritePhase write) {
  switch (read) {
    // Reading a head or waiting for budget needs a write side with no reply owed or in flight.
    case ReadPhase::kHead:
    case ReadPhase::kWaitingForBudget:
      return write == WritePhase::kNone;
    case ReadPhase::kBody:
      return write == WritePhase::kNone || write == WritePhase::kWriting;
    case ReadPhase::kDiscarding:
      // Discarding outlasts the reply: body bytes may still arrive while the reply is pending,
      // being written or lingering, until the socket closes.
      return write != WritePhase::kClosed;
    case ReadPhase::kIdle:
      return true;
  }
  return false;
}

bool is_legal_read_step(ReadPhase from, ReadPhase to) {
  // Closing may end the read side from any phase, so kIdle is accepted before the source phase is
  // looked at.
  if (to == ReadPhase::kIdle) return true;
  switch (from) {
    case ReadPhase::kHead:
      return to == ReadPhase::kBody || to == ReadPhase::kDiscarding;
    case ReadPhase::kBody:
      return to == ReadPhase::kWaitingForBudget;
    case ReadPhase::kWaitingForBudget:
      return to == ReadPhase::kBody;
    case ReadPhase::kDiscarding:
      // A discarded body leaves only for kIdle, which is already accepted above.
      return false;
    case ReadPhase::kIdle:
      return to == ReadPhase::kHead;
  }
  return false;
}

bool is_legal_write_step(WritePhase from, WritePhase to) {
  if (to == WritePhase::kClosed) return true;
  switch (from) {
    case WritePhase::kNone:
      return to == WritePhase::kReplyPending || to == WritePhase::kWriting ||
             to == WritePhase::kLingering;
    case WritePhase::kReplyPending:
      return to == WritePhase::kWriting;
    case WritePhase::kWriting:
      // A written reply returns the side to kNone; lingering may begin only from there.
      return to == WritePhase::kNone;
    case WritePhase::kLingering:
    case WritePhase::kClosed:
      return false;
  }
  return false;
}

}  // namespace relay
