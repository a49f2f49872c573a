// Putting object members in held order.
#include "key_order.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace jsonrec::detail {

// The members are put in order through a list of their positions, so that sorting moves small
// integers instead of keys and values; each member is then moved once, into its place.
Object take_in_key_order(std::pair<std::string, Value>* members, std::size_t count) {
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  // Of equal keys the stable sort keeps the text order, so the last of each run is the one kept.
  std::stable_sort(order.begin(), order.end(), [members](std::uint32_t a, std::uint32_t b) {
    return members[a].first < members[b].first;
  });
  Object sorted;
  sorted.reserve(count);
  for (std::uint32_t index : order) {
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
