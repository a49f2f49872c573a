// The callback decision, made once at start-up.
#include "callbacks/callback_settings.hpp"

#include <chrono>
#include <utility>

#include "callbacks/callback_client.hpp"
#include "process/ascii_case.hpp"
#include "process/config.hpp"
#include "process/output_lines.hpp"

namespace relay {

namespace {

// A platform that never answers holds up the main thread, and every request queued behind the
// callback, this long at most, redirects included.
constexpr std::chrono::milliseconds kCallbackTimeout = std::chrono::seconds(30);
// Once a reply's status has arrived the callback's outcome is known; its body is drained this
// long at most, enough for a small body to arrive so the connection can be reused, and too short
// for a body that never ends to hold up the requests queued behind the callback.
constexpr std::chrono::milliseconds kCallbackBodyDrainGrace = std::chrono::seconds(1);

}  // namespace

bool disables_callbacks(std::string_view value) { return equal_ignoring_case(value, "true"); }

std::string without_trailing_slashes(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base);
}

std::optional<CallbackConfig> decide_callbacks() {
  const auto disable = config_value("RELAY_DISABLE_CALLBACKS");
  if (disable && disables_callbacks(*disable)) return std::nullopt;
  const std::string api_base =
      config_value("RELAY_API_BASE").value_or(std::string(kDefaultApiBase));
  auto secret = config_value("RELAY_CALLBACK_SECRET");
  if (!secret) secret = config_value("SESSION_SECRET");
  if (!secret) return std::nullopt;
  auto client = build_callback_client(kCallbackTimeout, kCallbackBodyDrainGrace);
  if (!client) return std::nullopt;
  print_line("relay callbacks enabled -> " + api_base);
  return CallbackConfig{without_trailing_slashes(api_base), std::move(*secret), std::move(*client)};
}

}  // namespace relay
