// Free values: member lookup and the sorted, unique member order of objects.
#include "json_records/value.hpp"

#include <algorithm>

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
  std::stable_sort(members.begin(), members.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Of equal keys the stable sort keeps the text order, so the last of each run is the one kept.
  Object unique;
  unique.reserve(members.size());
  for (auto& member : members) {
    if (!unique.empty() && unique.back().first == member.first) {
      unique.back().second = std::move(member.second);
    } else {
      unique.push_back(std::move(member));
    }
  }
  return unique;
}

}  // namespace jsonrec
