// The real relay binary, started for a console test on 127.0.0.1 on a free port.
#pragma once

#include <optional>
#include <string>

#include <test_support/relay_process.hpp>

namespace console_test {

// A running `imbrix`, with callbacks off and the given grant secret, started by the shared
// launcher (test_support/relay_process.hpp). The destructor kills it by its own pid and reaps it.
class RelayBinary {
 public:
  // Starts the relay and waits for its listening line; tries a few ports when the chosen one
  // was taken meanwhile. False when it never listened.
  [[nodiscard]] bool start(const std::string& grant_secret);

  // "http://127.0.0.1:{port}"
  std::string base_url() const;

 private:
  std::optional<test_support::ListeningRelay> relay_;
};

}  // namespace console_test
