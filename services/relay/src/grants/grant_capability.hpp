// Capability checks on a verified grant's claims.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace relay {

// Success when some entry of `capabilities` equals `name` byte for byte (no case folding);
// otherwise "grant missing {name} capability".
[[nodiscard]] tl::expected<void, std::string> require_capability(
    const std::vector<std::string>& capabilities, std::string_view name);

}  // namespace relay
