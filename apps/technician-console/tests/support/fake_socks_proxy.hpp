// A SOCKS5 proxy on 127.0.0.1 for console tests: it accepts the no-authentication method and a
// CONNECT request, records the address asked for, and then joins the connection to a fixed
// port on 127.0.0.1 whatever that address was, so no traffic leaves the local host.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace console_test {

class FakeSocksProxy {
 public:
  FakeSocksProxy() = default;
  ~FakeSocksProxy() { stop(); }
  FakeSocksProxy(const FakeSocksProxy&) = delete;
  FakeSocksProxy& operator=(const FakeSocksProxy&) = delete;

  // Listens on 127.0.0.1 on a free port and serves, one connection at a time, joining each to
  // 127.0.0.1:`target_port`. False when it cannot listen.
  [[nodiscard]] bool start(std::uint16_t target_port);
  // Ends serving, also a joined connection, and waits for the thread. Safe to call twice.
  void stop();

  std::uint16_t port() const { return port_; }

  // The address of every CONNECT request so far: "a.b.c.d" or the host name, then ":" and port.
  std::vector<std::string> connect_requests() const;

 private:
  void serve();
  void serve_connection(int client_fd);
  bool read_exact(int fd, void* bytes, std::size_t size);
  void relay(int client_fd, int server_fd);

  mutable std::mutex mutex_;  // guards connect_requests_
  std::vector<std::string> connect_requests_;

  std::uint16_t target_port_ = 0;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace console_test
