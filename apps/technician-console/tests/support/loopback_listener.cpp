// A listening socket on 127.0.0.1 for the fake servers of the console tests.
#include "support/loopback_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace console_test {

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. On any
// failure the socket is closed and `port` is left unchanged.
int listen_on_loopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

void signal_stop(int stop_fd) {
  if (stop_fd < 0) return;
  const char signal_byte = 's';
  // A failed write is ignored, so the caller learns nothing when the byte is not delivered.
  [[maybe_unused]] ssize_t ignored = ::write(stop_fd, &signal_byte, 1);
}

// Each target is set to -1 even when it was already closed, so a second call closes nothing twice.
void close_descriptors(std::initializer_list<int*> fds) {
  for (int* fd : fds) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace console_test
