// How far a request body's string grows ahead of the next read.
#pragma once

#include <cstdint>
#include <optional>

namespace relay {

// Where a body stands before a read: its bytes so far and its string's capacity, the bytes
// already in the read buffer, the most one read may add, and the bytes still to come when a
// Content-Length declared them (buffered ones included).
struct BodyGrowth {
  std::uint64_t size = 0;
  std::uint64_t capacity = 0;
  std::uint64_t buffered = 0;
  std::uint64_t read_bytes = 0;
  std::optional<std::uint64_t> left;
};

// The capacity the string needs before the next read, or 0 when it already has room. Growth
// doubles, so the copies stay few, but never past what a declared length will bring: a body
// holds at most twice its bytes plus one read, and never more than it will get.
std::uint64_t next_body_capacity(const BodyGrowth& body);

}  // namespace relay
