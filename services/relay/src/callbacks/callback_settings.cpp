// The callback decision, made once at start-up.
#include "callbacks/callback_settings.hpp"

#include <chrono>
#include <utility>

#include "callbacks/callback_client.hpp"
#include "process/config.hpp"
#include "process/output_lines.hpp"

namespace relay {

namespace {

constexpr std::chrono::milliseconds kCallbackTimeout = std::chrono::seconds(30);

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool disables_callbacks(std::string_view value) {
  constexpr std::string_view kTrue = "true";
  if (value.size() != kTrue.size()) return false;
  for (std::size_t i = 0; i < kTrue.size(); ++i) {
    if (ascii_lower(value[i]) != kTrue[i]) return false;
  }
  return true;
}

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
