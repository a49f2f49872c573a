// Accepting connections on the bound socket and handing each to its own connection.
#pragma once

#include <cstddef>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include "server/http_connection.hpp"

namespace relay {

// True for the accept errors that pass: out of descriptors or memory, a connection aborted
// before it was taken. Accepting goes on after a short pause.
bool is_transient_accept_error(const boost::system::error_code& ec);

// Accepts on a listening acceptor until accepting fails for good, then closes the context's
// queue, which ends the relay's request loop. Lives through its pending operations.
//
// Descriptors are kept from running out: while `max_connections` are open and a new connection
// waits, or when an accept fails for lack of descriptors, connections that may be closed for
// room are closed one at a time (see ConnectionRegistry), each close awaited before the next,
// until the accept can go on; when none may be, new connections wait in the listen backlog
// until one closes of itself. Accepting never stops on a transient error.
class HttpListener : public std::enable_shared_from_this<HttpListener> {
 public:
  // `acceptor` is open, bound and listening, and runs on a strand of `io_context`. What
  // `context` refers to must outlive the I/O threads.
  HttpListener(boost::asio::io_context& io_context, boost::asio::ip::tcp::acceptor acceptor,
               ConnectionContext context, std::size_t max_connections);

  void start();

  // Closes the acceptor: accepting fails for good, as when the socket breaks.
  void stop();

 private:
  void accept_next();
  void on_accept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);
  void await_pending();
  void make_room();
  void retry_after(std::chrono::milliseconds pause);

  boost::asio::io_context& io_context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer backoff_;
  ConnectionContext context_;
  std::size_t max_connections_;
};

}  // namespace relay
