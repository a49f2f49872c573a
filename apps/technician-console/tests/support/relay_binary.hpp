// The real relay binary, started for a console test on 127.0.0.1 on a free port.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace console_test {

// A running `imbrix`, with callbacks off and the given grant secret. The destructor kills it
// by its own pid and reaps it.
class RelayBinary {
 public:
  RelayBinary() = default;
  ~RelayBinary();
  RelayBinary(const RelayBinary&) = delete;
  RelayBinary& operator=(const RelayBinary&) = delete;

  // Starts the relay and waits at most 10 s for its listening line; tries a few ports when the
  // chosen one was taken meanwhile. False when it never listened.
  [[nodiscard]] bool start(const std::string& grant_secret);

  // "http://127.0.0.1:{port}"
  std::string base_url() const;

 private:
  // Starts one relay on `port`; true once it printed its listening line.
  bool start_on(std::uint16_t port, const std::string& grant_secret);
  void stop();

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// A session grant under `secret` for the session, participant and role, with the one
// capability, far from expiry.
std::string grant_token(const std::string& secret, const std::string& session_id,
                        const std::string& participant_id, const std::string& role,
                        const std::string& capability);

}  // namespace console_test
