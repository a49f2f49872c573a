// A platform whose replies stop after their head.
#include "support/stalling_reply_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace relay {

// Binds to loopback with the port left at zero by `address{}`, so the system picks a free port.
StallingReplyServer::StallingReplyServer(StalledReply reply) : reply_(reply) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listener_, 8);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  // The chosen port is only known after `getsockname` reads the bound address back.
  port_ = ntohs(address.sin_port);
  // Started last, so `serve` finds the listener already listening.
  thread_ = std::thread([this] { serve(); });
}

// Sets `stopping_` under the lock so a pending `wait_unless_stopped` returns false, then
// `shutdown` makes the blocked `accept4` fail so `serve` returns. Held connections are closed only
// after `join`, when the thread can no longer add to them.
StallingReplyServer::~StallingReplyServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
  for (const int connection : held_connections_) ::close(connection);
}

std::string StallingReplyServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::size_t StallingReplyServer::heads_sent() const {
  std::lock_guard lock(mutex_);
  return heads_sent_;
}

// The predicate is true once stopping began, so this returns false at once if stopping was already
// set.
bool StallingReplyServer::wait_unless_stopped(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

void StallingReplyServer::serve() {
  for (;;) {
    // Connections are handled one at a time, so a long `head_delay` also delays accepting the next
    // one.
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    // The head and the small JSON body of a callback; every callback body ends in '}'.
    timeval read_limit{10, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &read_limit, sizeof read_limit);
    std::string request;
    char buffer[4096];
    // Reading stops at the first '}', or when `recv` fails, times out after 10 seconds or sees the
    // peer close.
    while (request.find('}') == std::string::npos) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    if (!wait_unless_stopped(reply_.head_delay)) {
      ::close(connection);
      return;
    }
    // Announces 100 body bytes but sends 3, so a client reading the body waits for 97 that never
    // come.
    const std::string head =
        "HTTP/1.1 " + std::to_string(reply_.status) + " X\r\nContent-Length: 100\r\n\r\nabc";
    ::send(connection, head.data(), head.size(), MSG_NOSIGNAL);
    std::lock_guard lock(mutex_);
    ++heads_sent_;
    if (reply_.close_after_head) {
      ::close(connection);
    } else {
      // Kept open, unfinished, until the destructor closes it.
      held_connections_.push_back(connection);
    }
  }
}

}  // namespace relay
