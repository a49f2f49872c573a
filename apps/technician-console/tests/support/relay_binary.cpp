// The real relay binary, started for a console test on 127.0.0.1 on a free port.
#include "support/relay_binary.hpp"

#include <utility>

namespace console_test {

bool RelayBinary::start(const std::string& grant_secret) {
  auto started = test_support::start_listening_relay(test_support::with_environment(
      {{"SESSION_SECRET", grant_secret}, {"RELAY_DISABLE_CALLBACKS", "true"}}));
  if (!started) return false;
  relay_.emplace(std::move(*started));
  return true;
}

std::string RelayBinary::base_url() const {
  return "http://127.0.0.1:" + std::to_string(relay_ ? relay_->port : 0);
}

}  // namespace console_test
