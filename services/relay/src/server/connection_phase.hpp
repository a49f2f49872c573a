// The phases of one connection: what its read side and its write side are doing.
#pragma once

#include <cstdint>

namespace relay {

// The read side.
enum class ReadPhase : std::uint8_t {
  kHead,              // a request head is awaited or being read
  kBody,              // a body is being read for its route
  kWaitingForBudget,  // a body being read waits for room in the body budget
  kDiscarding,        // the body of a route that reads none arrives and is dropped
  kIdle,              // nothing is read: between requests, or while the reply is pending
};

// The write side.
enum class WritePhase : std::uint8_t {
  kNone,          // no reply is owed
  kReplyPending,  // the request is queued or in the hands of the main thread
  kWriting,       // a reply (or an interim 100 Continue) is being written
  kLingering,     // the reply is written and the send side shut; what arrives is dropped
  kClosed,        // the socket is closed; late handlers only unwind
};

// Legal pairs (read side, write side):
//
//                     kNone  kReplyPending  kWriting  kLingering  kClosed
//   kHead               x
//   kBody               x                      x(1)
//   kWaitingForBudget   x
//   kDiscarding         x          x           x          x
//   kIdle               x          x           x          x          x
//
// (1) only the interim 100 Continue, before the body is read.
// Discarding goes on while the reply is pending, while it is written and after it: a body's
// bytes may still arrive when the reply is already out.
bool is_legal_phase_pair(ReadPhase read, WritePhase write);

// Legal steps of the read side:
//   kHead -> kBody | kDiscarding | kIdle (the request is handed over or refused)
//   kBody <-> kWaitingForBudget;  kBody -> kIdle (the body is complete or unreadable)
//   kDiscarding -> kIdle (the body ended)
//   kIdle -> kHead (the next request's first byte, or bytes already buffered)
// and any phase -> kIdle when the connection closes.
bool is_legal_read_step(ReadPhase from, ReadPhase to);

// Legal steps of the write side:
//   kNone -> kReplyPending (handed over) | kWriting (a refusal or the interim reply)
//   kReplyPending -> kWriting;  kWriting -> kNone (written) ;  kNone -> kLingering
//   kLingering -> kClosed;  any phase -> kClosed
bool is_legal_write_step(WritePhase from, WritePhase to);

}  // namespace relay
