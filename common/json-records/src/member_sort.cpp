// A least-significant-byte-first radix sort: for tens of thousands of members it takes a few
// passes over them, where a comparison sort takes some sixteen comparisons each.
#include "member_sort.hpp"

#include <array>
#include <utility>

namespace jsonrec::detail {

namespace {

constexpr int kKeyBytes = 8;

using ByteCounts = std::array<std::array<std::size_t, 256>, kKeyBytes>;

unsigned key_byte(const MemberStart& member, int byte) {
  return static_cast<unsigned>(member.key_bytes >> (8 * byte)) & 0xFFU;
}

}  // namespace

MemberStart* sort_by_key_bytes(MemberStart* members, MemberStart* spare, std::size_t count) {
  ByteCounts counts{};
  for (std::size_t i = 0; i < count; ++i) {
    for (int byte = 0; byte < kKeyBytes; ++byte) ++counts[byte][key_byte(members[i], byte)];
  }
  for (int byte = 0; byte < kKeyBytes; ++byte) {
    auto& places = counts[byte];
    // A byte that all keys share (the padding of short keys, most often) orders nothing.
    if (count == 0 || places[key_byte(members[0], byte)] == count) continue;
    std::size_t next = 0;
    for (std::size_t& place : places) next += std::exchange(place, next);
    for (std::size_t i = 0; i < count; ++i)
      spare[places[key_byte(members[i], byte)]++] = members[i];
    std::swap(members, spare);
  }
  return members;
}

}  // namespace jsonrec::detail
