// The callback decision, made once at start-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "callbacks/callback_config.hpp"

namespace relay {

// The API base used when RELAY_API_BASE gives no value.
inline constexpr std::string_view kDefaultApiBase = "http://127.0.0.1:4000/api";

// True when `value` is exactly four characters equal to "true" ignoring ASCII letter case.
bool disables_callbacks(std::string_view value);

// `base` less every trailing '/'.
std::string without_trailing_slashes(std::string_view base);

// Decides about callbacks from the configuration, in order: RELAY_DISABLE_CALLBACKS (when it
// disables them nothing else is read); RELAY_API_BASE or the default; RELAY_CALLBACK_SECRET,
// else SESSION_SECRET (none: off); the callback client (a build failure: off, silently). When
// they are on, prints "relay callbacks enabled -> {base as configured}" and returns the
// settings; nothing when they are off. A _FILE form naming an unreadable file is fatal.
std::optional<CallbackConfig> decide_callbacks();

}  // namespace relay
