// Sorting object members by eight bytes of their keys, for putting a wide object in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jsonrec::detail {

// A member of an object's written text: eight bytes its key stands for from some offset on,
// big-endian and padded with zeros (which order most pairs of keys by themselves), and its place:
// where its text begins (its key's opening quote) from the object's start, in the high 48 bits
// (more than a process can address), and its size in the low 16, or kLongMember when it is
// longer than that. Sixteen bytes a member, so that ordering a wide object stays within budget.
struct MemberStart {
  std::uint64_t key_bytes;
  std::uint64_t place;
};

constexpr std::uint64_t kLongMember = 0xFFFF;

inline std::size_t member_begin(const MemberStart& member) { return member.place >> 16; }

inline std::uint64_t member_place(std::size_t begin, std::size_t size) {
  return std::uint64_t{begin} << 16 | (size < kLongMember ? size : kLongMember);
}

// Sorts `count` members by `key_bytes`, stably, through `spare` (room for as many). Returns the
// array that holds them sorted: `members` or `spare`.
MemberStart* sort_by_key_bytes(MemberStart* members, MemberStart* spare, std::size_t count);

}  // namespace jsonrec::detail
