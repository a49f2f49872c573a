// A SOCKS5 proxy on 127.0.0.1 for console tests.
#include "support/fake_socks_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/loopback_listener.hpp"

namespace console_test {
namespace {

// Bounds every wait of the proxy, so that a test that forgets to stop cannot hang it.
constexpr int kProxyWaitLimitMs = 10'000;

// Unlike send_all in the server, it reports failure so callers can abandon the exchange.
bool send_bytes(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Every CONNECT is routed here to the loopback target port, whatever address the client asked for.
// Returns -1 when the socket or the connection fails.
int connect_local(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The target port is stored before the thread starts, which reads it.
bool FakeSocksProxy::start(std::uint16_t target_port) {
  target_port_ = target_port;
  if (::pipe(stop_pipe_) != 0) return false;
  listen_fd_ = listen_on_loopback(port_);
  if (listen_fd_ < 0) return false;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void FakeSocksProxy::stop() {
  signal_stop(stop_pipe_[1]);
  if (thread_.joinable()) thread_.join();
  close_descriptors({&listen_fd_, &stop_pipe_[0], &stop_pipe_[1]});
}

std::vector<std::string> FakeSocksProxy::connect_requests() const {
  std::lock_guard lock(mutex_);
  return connect_requests_;
}

// Like the HTTP server, it handles one connection at a time and stops after 10 s with no client.
void FakeSocksProxy::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, kProxyWaitLimitMs) <= 0 || fds[1].revents != 0) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve_connection(fd);
    ::close(fd);
  }
}

// Greeting, then a CONNECT request for an IPv4 address, a host name or an IPv6 address.
void FakeSocksProxy::serve_connection(int client_fd) {
  // The greeting is version 5 and a one-byte method count, so 255 bytes hold any method list. The
  // proxy answers "no authentication" whatever was offered.
  unsigned char greeting[2];
  unsigned char methods[255];
  if (!read_exact(client_fd, greeting, 2) || greeting[0] != 5 ||
      !read_exact(client_fd, methods, greeting[1])) {
    return;
  }
  const unsigned char no_authentication[2] = {5, 0};
  unsigned char request[4];
  // The request header is version, command, reserved byte and address type. Only version 5 with
  // command 1 (CONNECT) goes on.
  if (!send_bytes(client_fd, no_authentication, 2) || !read_exact(client_fd, request, 4) ||
      request[0] != 5 || request[1] != 1) {
    return;
  }
  std::string address;
  // Address type 1 carries 4 address bytes and type 4 carries 16; both are turned into text. Type
  // 3 is a host name preceded by its length byte.
  if (request[3] == 1 || request[3] == 4) {
    unsigned char raw[16];
    char text[INET6_ADDRSTRLEN] = {};
    const bool v4 = request[3] == 1;
    if (!read_exact(client_fd, raw, v4 ? 4 : 16)) return;
    ::inet_ntop(v4 ? AF_INET : AF_INET6, raw, text, sizeof text);
    address = text;
  } else if (request[3] == 3) {
    unsigned char name_size = 0;
    if (!read_exact(client_fd, &name_size, 1)) return;
    address.resize(name_size);
    if (!read_exact(client_fd, address.data(), name_size)) return;
  } else {
    return;
  }
  unsigned char port[2];
  if (!read_exact(client_fd, port, 2)) return;
  {
    std::lock_guard lock(mutex_);
    // The port arrives high byte first: bytes 0x1F 0x90 give 8080. The request is recorded before
    // the target is tried, so it is kept even when the connection fails.
    connect_requests_.push_back(address + ":" + std::to_string(port[0] << 8 | port[1]));
  }
  int server_fd = connect_local(target_port_);
  // A 10-byte reply: version, status (0 granted, 5 when the target refused), reserved byte,
  // address type 1, then zero bytes for the bound address and port.
  const unsigned char granted[10] = {5, static_cast<unsigned char>(server_fd < 0 ? 5 : 0), 0, 1};
  if (send_bytes(client_fd, granted, sizeof granted) && server_fd >= 0) {
    relay(client_fd, server_fd);
  }
  if (server_fd >= 0) ::close(server_fd);
}

bool FakeSocksProxy::read_exact(int fd, void* bytes, std::size_t size) {
  auto* out = static_cast<unsigned char*>(bytes);
  while (size > 0) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // Each chunk waits at most 10 s and gives up as soon as the proxy is stopped.
    if (::poll(fds, 2, kProxyWaitLimitMs) <= 0 || fds[1].revents != 0) return false;
    ssize_t got = ::recv(fd, out, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Copies bytes both ways until either side closes, the proxy stops or nothing moves for the
// wait limit.
void FakeSocksProxy::relay(int client_fd, int server_fd) {
  char buffer[16 * 1024];
  for (;;) {
    pollfd fds[3] = {{client_fd, POLLIN, 0}, {server_fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 3, kProxyWaitLimitMs) <= 0 || fds[2].revents != 0) return;
    for (int side = 0; side < 2; ++side) {
      if (fds[side].revents == 0) continue;
      ssize_t got = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
      // A receive of zero means one side closed; the relay ends and both sockets are then closed
      // by the callers.
      if (got <= 0) return;
      if (!send_bytes(fds[1 - side].fd, buffer, static_cast<std::size_t>(got))) return;
    }
  }
}

}  // namespace console_test
