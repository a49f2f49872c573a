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
// After a connection was asked to close for room: its close is a strand hop away.
constexpr std::chrono::milliseconds kRoomCheck{1};

bool is_out_of_descriptors(const boost::system::error_code& ec) {
  return ec.category() == boost::system::system_category() &&
         (ec.value() == EMFILE || ec.value() == ENFILE);
}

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
                           ConnectionContext context, std::size_t max_connections)
    : io_context_(io_context),
      acceptor_(std::move(acceptor)),
      backoff_(acceptor_.get_executor()),
      context_(context),
      max_connections_(max_connections) {}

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
  if (context_.registry.size() >= max_connections_) return await_pending();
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
  if (is_out_of_descriptors(ec)) return make_room();
  retry_after(kAcceptBackoff);
}

// Nothing is closed for room until a new connection is actually waiting.
void HttpListener::await_pending() {
  acceptor_.async_wait(tcp::acceptor::wait_read,
                       [self = shared_from_this()](const boost::system::error_code& ec) {
                         if (ec || !self->acceptor_.is_open()) return self->context_.queue.close();
                         if (self->context_.registry.size() < self->max_connections_) {
                           return self->accept_next();
                         }
                         self->make_room();
                       });
}

void HttpListener::make_room() {
  // A close already asked for frees a descriptor soon: no second one for the same accept.
  if (context_.registry.evicting() > 0) return retry_after(kRoomCheck);
  retry_after(context_.registry.evict_one() ? kRoomCheck : kAcceptBackoff);
}

void HttpListener::retry_after(std::chrono::milliseconds pause) {
  backoff_.expires_after(pause);
  backoff_.async_wait([self = shared_from_this()](const boost::system::error_code&) {
    if (self->acceptor_.is_open()) return self->accept_next();
    self->context_.queue.close();
  });
}

}  // namespace relay
