// A free TCP port on 127.0.0.1, for tests that must name a port before something listens on it.
#pragma once

#include <cstdint>

namespace test_support {

// A port on 127.0.0.1 that was free a moment ago; 0 when none could be had. Another process may
// take it meanwhile, so whoever binds it should be ready to try again.
std::uint16_t pick_free_port();

}  // namespace test_support
