// Free values: member lookup and the sorted, unique member order of objects.
#include "json_records/value.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace jsonrec {

const Value* Value::find(std::string_view key) const {
  const Object* members = as_object();
  if (members == nullptr) return nullptr;
  auto it = std::lower_bound(members->begin(), members->end(), key,
                             [](const auto& member, std::string_view k) { return member.first < k; });
  if (it == members->end() || it->first != key) return nullptr;
  return &it->second;
}

Object make_object(std::vector<std::pair<std::string, Value>> members) {
  sort_members(members);
  return members;
}

// The members are put in order through a list of their positions, so that sorting moves small
// integers instead of keys and values; each member is then moved once, into its place.
void sort_members(Object& members) {
  const auto out_of_order = [](const auto& a, const auto& b) { return !(a.first < b.first); };
  if (std::adjacent_find(members.begin(), members.end(), out_of_order) == members.end()) return;
  std::vector<std::uint32_t> order(members.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Of equal keys the stable sort keeps the text order, so the last of each run is the one kept.
  std::stable_sort(order.begin(), order.end(), [&members](std::uint32_t a, std::uint32_t b) {
    return members[a].first < members[b].first;
  });
  Object sorted;
  sorted.reserve(members.size());
  for (std::uint32_t index : order) {
    auto& member = members[index];
    if (!sorted.empty() && sorted.back().first == member.first) {
      sorted.back().second = std::move(member.second);
    } else {
      sorted.push_back(std::move(member));
    }
  }
  members = std::move(sorted);
}

}  // namespace jsonrec
