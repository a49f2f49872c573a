// Free values: member lookup and the sorted, unique member order of objects.
#include "json_records/value.hpp"

#include <algorithm>

#include "key_order.hpp"

namespace jsonrec {

const Value* Value::find(std::string_view key) const {
  const Object* members = as_object();
  if (members == nullptr) return nullptr;
  // The binary search relies on the members being sorted by key. A key that is absent lands either
  // at end() or at a larger key, and both cases return null.
  auto it =
      std::lower_bound(members->begin(), members->end(), key,
                       [](const auto& member, std::string_view k) { return member.first < k; });
  if (it == members->end() || it->first != key) return nullptr;
  return &it->second;
}

Object make_object(std::vector<std::pair<std::string, Value>> members) {
  sort_members(members);
  return members;
}

void sort_members(Object& members) {
  // Any adjacent pair whose first key is not strictly below the second counts as out of order, so
  // equal neighbours count too. A strictly ascending list returns at once without being rebuilt.
  const auto out_of_order = [](const auto& a, const auto& b) { return !(a.first < b.first); };
  if (std::adjacent_find(members.begin(), members.end(), out_of_order) == members.end()) return;
  members = detail::take_in_key_order(members.data(), members.size());
}

}  // namespace jsonrec
