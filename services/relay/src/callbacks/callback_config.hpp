// The callback settings, decided once at start-up and lent to every request.
#pragma once

#include <memory>
#include <string>

namespace relay {

class CallbackClient;  // callback_client.hpp

struct CallbackConfig {
  std::string api_base;  // the configured base with every trailing '/' removed; may be empty
  std::string secret;    // sent as the x-relay-secret header
  std::shared_ptr<CallbackClient> client;  // one client, reused for every callback
};

}  // namespace relay
