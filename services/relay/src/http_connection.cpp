// One client connection: reads each request whole, queues it and writes its reply.
#include "http_connection.hpp"

#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace relay {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Every reply carries this one Content-Type, whatever its status.
constexpr const char* kJsonContentType = "application/json; charset=utf-8";

// What the reply needs to know of its request once the request has left the connection.
struct ReplyFraming {
  unsigned version = 11;
  bool keep_alive = true;
  bool head = false;  // headers only: the body is framed but not sent
};

// Each pending operation and each queued respond closure holds a shared_ptr to the connection, and
// the connection lives until none remain. It must be owned by a shared_ptr before start() is
// called, because start() uses shared_from_this.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket&& socket, RequestQueue& queue)
      : stream_(std::move(socket)), queue_(queue) {}

  // The first read is dispatched onto the stream's executor, so every step of the connection runs
  // there.
  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_head(); });
  }

 private:
  void read_head();
  void on_head(beast::error_code ec);
  void read_body();
  void on_body(beast::error_code ec);
  void hand_over();
  void write_reply(ReplyFraming framing, HttpReply reply);
  void on_write(beast::error_code ec, bool close_after);
  void close();

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  // A parser serves one message, so read_head makes a fresh one for each request and hand_over
  // resets it.
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  // The serializer refers to *response_, so both must outlive the async write. on_write resets
  // them only once the write has finished.
  std::optional<http::response_serializer<http::string_body>> serializer_;
  RequestQueue& queue_;
};

void HttpConnection::read_head() {
  parser_.emplace();
  // Capture frames can be megabytes: a body of any size is taken.
  parser_->body_limit(boost::none);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->on_head(ec);
                          });
}

void HttpConnection::on_head(beast::error_code ec) {
  if (ec) return close();
  const auto& head = parser_->get();
  // 100 Continue is sent only for HTTP/1.1 or later with an Expect value matching "100-continue"
  // regardless of case. Any other request goes straight to its body.
  if (head.version() < 11 || !beast::iequals(head[http::field::expect], "100-continue")) {
    return read_body();
  }
  // The interim response is held by the completion handler, so it stays valid until async_write is
  // done.
  auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                    head.version());
  http::async_write(stream_, *interim,
                    [self = shared_from_this(), interim](beast::error_code write_ec, std::size_t) {
                      if (write_ec) return self->close();
                      self->read_body();
                    });
}

void HttpConnection::read_body() {
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                     self->on_body(ec);
                   });
}

void HttpConnection::on_body(beast::error_code ec) {
  // A client that goes away mid-request leaves nothing behind: the request is never queued.
  if (ec) return close();
  hand_over();
}

void HttpConnection::hand_over() {
  // The message is released before the parser is reset, because the fields read next come from the
  // message.
  http::request<http::string_body> message = parser_->release();
  parser_.reset();
  ReplyFraming framing{message.version(), message.keep_alive(),
                       message.method() == http::verb::head};
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  request.body = std::move(message.body());
  // The respond closure may be called off the I/O side. It posts write_reply back to the
  // connection's executor, and its captured self keeps the connection alive until a reply arrives.
  request.respond = [self = shared_from_this(), framing](HttpReply reply) {
    asio::post(self->stream_.get_executor(),
               [self, framing, reply = std::move(reply)]() mutable {
                 self->write_reply(framing, std::move(reply));
               });
  };
  // No read starts here. The next request is read only from on_write, so each connection has at
  // most one request in flight.
  queue_.push(std::move(request));
}

void HttpConnection::write_reply(ReplyFraming framing, HttpReply reply) {
  response_.emplace();
  response_->version(framing.version);
  response_->result(reply.status);
  response_->set(http::field::content_type, kJsonContentType);
  response_->keep_alive(framing.keep_alive);
  response_->body() = std::move(reply.body);
  // prepare_payload sets Content-Length from the body even for HEAD, so the header still states
  // the size of the body that is not sent.
  response_->prepare_payload();
  serializer_.emplace(*response_);
  // need_eof is taken after keep_alive is set: it is true when the reply must be ended by closing
  // the connection.
  auto on_done = [self = shared_from_this(), close_after = response_->need_eof()](
                     beast::error_code ec, std::size_t) { self->on_write(ec, close_after); };
  if (framing.head) {
    http::async_write_header(stream_, *serializer_, std::move(on_done));
  } else {
    http::async_write(stream_, *serializer_, std::move(on_done));
  }
}

void HttpConnection::on_write(beast::error_code ec, bool close_after) {
  // The serializer goes first because it refers to the response.
  serializer_.reset();
  response_.reset();
  // A reply that cannot be written is dropped: the client has gone away.
  if (ec || close_after) return close();
  // Pipelined bytes already read stay in buffer_, so the next request is parsed from them first.
  read_head();
}

// Only the sending side is shut down; the socket itself closes when the last shared_ptr is
// released.
void HttpConnection::close() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

// The returned pointer is dropped at once; the capture in start() keeps the connection alive.
void serve_connection(tcp::socket socket, RequestQueue& queue) {
  std::make_shared<HttpConnection>(std::move(socket), queue)->start();
}

}  // namespace relay
