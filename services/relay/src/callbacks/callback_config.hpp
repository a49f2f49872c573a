// The callback settings, decided once at start-up and lent to every request.
#pragma once

#include <memory>
#include <string>

namespace relay {

class CallbackSender;  // callback_sender.hpp

struct CallbackConfig {
  std::string api_base;  // the configured base with every trailing '/' removed; may be empty
  std::string secret;    // sent as the x-relay-secret header
  // One sender, reused for every callback: the libcurl client in the relay.
  std::shared_ptr<CallbackSender> client;
};

}  // namespace relay
