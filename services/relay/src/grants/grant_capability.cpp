// Capability checks on a verified grant's claims.
#include "grants/grant_capability.hpp"

#include <algorithm>

namespace relay {

tl::expected<void, std::string> require_capability(const std::vector<std::string>& capabilities,
                                                   std::string_view name) {
  if (std::find(capabilities.begin(), capabilities.end(), name) != capabilities.end()) return {};
  return tl::unexpected("grant missing " + std::string(name) + " capability");
}

}  // namespace relay
