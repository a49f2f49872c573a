// Base URLs as the user typed them, made ready for a route to be appended.
#pragma once

#include <string>
#include <string_view>

namespace console {

// A copy of `base` without any of its trailing '/' characters; nothing else changes, so a
// base made only of '/' becomes empty.
[[nodiscard]] std::string trim_base_url(std::string_view base);

}  // namespace console
