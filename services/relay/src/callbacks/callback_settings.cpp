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

constexpr std::chrono::milliseconds kCallbackTimeout = std::chrono::seconds(30);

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
  auto client = build_callback_client(kCallbackTimeout);
  if (!client) return std::nullopt;
  print_line("relay callbacks enabled -> " + api_base);
  return CallbackConfig{without_trailing_slashes(api_base), std::move(*secret), std::move(*client)};
}

}  // namespace relay
