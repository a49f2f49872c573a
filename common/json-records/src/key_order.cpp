// Putting object members in held order.
#include "key_order.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace jsonrec::detail {

// The members are put in order through a list of their positions, so that sorting moves small
// integers instead of keys and values; each member is then moved once, into its place.
Object take_in_key_order(std::pair<std::string, Value>* members, std::size_t count) {
  // Objects of a few members, the usual kind, are ordered without allocating: their positions
  // live on the stack and an insertion sort needs no buffer.
  std::array<std::uint32_t, 32> few;
  std::vector<std::uint32_t> many;
  std::uint32_t* order = few.data();
  if (count > few.size()) {
    many.resize(count);
    order = many.data();
  }
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  const auto key_less = [members](std::uint32_t a, std::uint32_t b) {
    return members[a].first < members[b].first;
  };
  // Both sorts are stable: of equal keys the text order stays, so the last of each run is kept.
  if (count <= few.size()) {
    for (std::size_t i = 1; i < count; ++i) {
      const std::uint32_t moving = order[i];
      std::size_t j = i;
      for (; j > 0 && key_less(moving, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = moving;
    }
  } else {
    std::stable_sort(order, order + count, key_less);
  }
  Object sorted;
  sorted.reserve(count);
  for (const std::uint32_t index : std::span(order, count)) {
    auto& member = members[index];
    if (!sorted.empty() && sorted.back().first == member.first) {
      sorted.back().second = std::move(member.second);
    } else {
      sorted.push_back(std::move(member));
    }
  }
  return sorted;
}

}  // namespace jsonrec::detail
