// The relay's run from start to the end of its request loop.
#pragma once

#include <string>
#include <string_view>

namespace relay {

// The listen address used when RELAY_BIND gives no value.
inline constexpr std::string_view kDefaultBind = "0.0.0.0:4100";

// RELAY_BIND exactly as set (an empty value stays empty), or the default when it is unset or
// not valid UTF-8.
std::string configured_bind_text();

// Raises the soft open-files limit to the hard one, binds the configured address (fatal
// "relay should bind to requested address: {why}" when it cannot), creates the empty store,
// decides about callbacks, prints
// "imbrix listening on {bind text as configured}" and serves requests one at a time until
// accepting fails for good. Returns the exit status 0; every other end is fatal.
int run_relay();

}  // namespace relay
