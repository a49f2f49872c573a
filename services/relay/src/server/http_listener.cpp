// Accepting connections on the bound socket and handing each to its own connection.
#include "server/http_listener.hpp"

#include <cerrno>
#include <chrono>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>

namespace relay {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Long enough for closing connections to give back descriptors, short enough to go unnoticed.
constexpr std::chrono::milliseconds kAcceptBackoff{50};

}  // namespace

bool is_transient_accept_error(const boost::system::error_code& ec) {
  if (ec.category() != boost::system::system_category()) return false;
  switch (ec.value()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case ECONNABORTED:
    case EINTR:
    case EAGAIN:
    // Network errors of the connection being accepted, which Linux passes on through accept.
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EPERM:
      return true;
    default:
      return false;
  }
}

HttpListener::HttpListener(asio::io_context& io_context, tcp::acceptor acceptor,
                           ConnectionContext context)
    : io_context_(io_context),
      acceptor_(std::move(acceptor)),
      backoff_(acceptor_.get_executor()),
      context_(context) {}

void HttpListener::start() {
  asio::dispatch(acceptor_.get_executor(), [self = shared_from_this()] { self->accept_next(); });
}

void HttpListener::stop() {
  asio::dispatch(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.close(ignored);
  });
}

void HttpListener::accept_next() {
  // Each connection gets its own strand, so its handlers never run at the same time.
  acceptor_.async_accept(
      asio::make_strand(io_context_),
      [self = shared_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
        self->on_accept(ec, std::move(socket));
      });
}

void HttpListener::on_accept(const boost::system::error_code& ec, tcp::socket socket) {
  if (!ec) {
    serve_connection(std::move(socket), context_);
    return accept_next();
  }
  if (!is_transient_accept_error(ec) || !acceptor_.is_open()) {
    context_.queue.close();
    return;
  }
  backoff_.expires_after(kAcceptBackoff);
  backoff_.async_wait(
      [self = shared_from_this()](const boost::system::error_code&) { self->accept_next(); });
}

}  // namespace relay
