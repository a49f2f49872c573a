// One client connection: reads each request, queues it and writes its reply.
#include "server/http_connection.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "process/timestamp.hpp"
#include "server/discarded_body.hpp"
#include "server/error_reply.hpp"
#include "server/request_head_check.hpp"

namespace relay {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr const char* kJsonContentType = "application/json; charset=utf-8";
constexpr std::size_t kLingerReadBytes = 16 * 1024;
// What one read takes while a head's first byte other than an empty line is awaited.
constexpr std::size_t kHeadStartReadBytes = 16 * 1024;
// Body bytes pass through the read buffer into the body, and a head stops at the parser's own
// 8 KiB limit; nothing else in a request needs to be held whole. Without a cap, a chunk-size
// line (its extensions) or a trailer section that never ends would grow the buffer for as long
// as the client sends. The cap is above the head limit plus one read, so a head always fails
// at the head limit first.
constexpr std::size_t kReadBufferMaxBytes = 8 * 1024 + 64 * 1024;

// What the reply needs to know of its request once the request has left the connection.
struct ReplyFraming {
  unsigned version = 11;
  bool keep_alive = true;
  bool head = false;  // headers only: the body is framed but not sent
};

template <class Parser>
ReplyFraming framing_of(const Parser& parser) {
  const auto& head = parser.get();
  return {head.version(), parser.keep_alive(), head.method() == http::verb::head};
}

HttpRequest request_of(const http::request_header<>& head) {
  HttpRequest request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  return request;
}

// The length of the run of empty lines (CRLF, or a bare LF) that `bytes` starts with. A client
// may send one after a body it framed itself; RFC 9112, section 2.2, asks a server to ignore
// at least one before a request line.
std::size_t leading_empty_lines(std::string_view bytes) {
  std::size_t length = 0;
  while (length < bytes.size()) {
    if (bytes[length] == '\n') {
      ++length;
    } else if (bytes.substr(length, 2) == "\r\n") {
      length += 2;
    } else {
      break;
    }
  }
  return length;
}

// A body that cannot be read because of what the client sent (a bad chunk, its end of stream
// before the body's end) rather than because the connection broke or was closed by us.
bool is_unreadable_body(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::partial_message).category();
}

// A deadline that moves without touching the timer: `due` is the deadline (max when lifted),
// and at most one wait runs, waking no later than `due`. A wait that wakes early waits again
// for the moved deadline, so moving a deadline later or lifting it costs nothing; only a
// deadline earlier than the running wait restarts it.
struct Deadline {
  explicit Deadline(const tcp::socket::executor_type& executor) : timer(executor) {}

  asio::steady_timer timer;
  asio::steady_timer::time_point due = asio::steady_timer::time_point::max();
  bool waiting = false;  // a wait of ours is on the timer
};

// All members are touched only on the connection's strand, which is the socket's executor.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket&& socket, ConnectionContext context)
      : socket_(std::move(socket)),
        context_(context),
        read_deadline_(socket_.get_executor()),
        write_deadline_(socket_.get_executor()) {}

  void start() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      self->arm(self->read_deadline_, self->context_.deadlines.first_head);
      self->read_head();
    });
  }

 private:
  void await_next_head();
  void read_head();
  void read_head_start();
  void check_head();
  void read_more_head();
  void parse_head();
  void on_head(beast::error_code ec);
  void start_body(bool expects_continue);
  void read_body();
  void on_body(beast::error_code ec);
  void start_discard(bool expects_continue);
  void discard_body();
  void on_discard(beast::error_code ec);
  void hand_over(HttpRequest request, ReplyFraming framing);
  void refuse(std::string_view message);
  void write_reply(ReplyFraming framing, HttpReply reply);
  void write_some();
  void on_write(beast::error_code ec);
  void arm(Deadline& deadline, std::chrono::milliseconds after);
  void wait_for(Deadline& deadline);
  static void disarm(Deadline& deadline);
  void linger_close();
  void linger_read();
  void close();

  tcp::socket socket_;
  ConnectionContext context_;
  // Head and body reading, and the linger; never armed while a request of ours is queued.
  Deadline read_deadline_;
  // Progress of the reply (or interim reply) being written.
  Deadline write_deadline_;
  beast::flat_buffer buffer_{kReadBufferMaxBytes};
  std::optional<http::request_parser<http::empty_body>> head_parser_;
  std::optional<http::request_parser<http::string_body>> body_parser_;
  std::optional<http::request_parser<DiscardedBody>> discard_parser_;
  std::optional<http::response<http::string_body>> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  ReplyFraming framing_;  // of the request handed over; read when its reply comes back
  bool head_only_reply_ = false;
  bool reply_closes_ = false;       // the reply being written ends the connection
  bool reply_pending_ = false;      // our request is queued, handled or its reply being written
  bool discarding_ = false;         // a discarded body is still arriving
  bool close_after_reply_ = false;  // the request stream's framing is lost
  bool lingering_ = false;
  std::size_t linger_bytes_left_ = 0;
};

void HttpConnection::await_next_head() {
  if (buffer_.size() > 0) {
    arm(read_deadline_, context_.deadlines.head);
    return read_head();
  }
  arm(read_deadline_, context_.deadlines.keep_alive_idle);
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->close();
    self->arm(self->read_deadline_, self->context_.deadlines.head);
    self->read_head();
  });
}

// Runs under the head deadline already armed, so empty lines, however many, buy no time.
void HttpConnection::read_head() {
  const std::string_view buffered(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  buffer_.consume(leading_empty_lines(buffered));
  // A lone CR may still be the start of an empty line.
  const bool undecided = buffer_.size() == 0 || (buffer_.size() == 1 && buffered.back() == '\r');
  if (undecided) return read_head_start();
  check_head();
}

void HttpConnection::check_head() {
  const std::string_view buffered(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  switch (scan_buffered_head(buffered)) {
    case BufferedHead::kFolded:
      return refuse(kInvalidRequestHead);
    case BufferedHead::kIncomplete:
      return read_more_head();
    case BufferedHead::kReady:
      return parse_head();
  }
}

void HttpConnection::read_more_head() {
  socket_.async_read_some(buffer_.prepare(kHeadStartReadBytes),
                          [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                            // The library tells an end in the middle of a head from a failed
                            // socket, as when it reads the head itself.
                            if (ec) return self->parse_head();
                            self->buffer_.commit(bytes);
                            self->check_head();
                          });
}

void HttpConnection::read_head_start() {
  socket_.async_read_some(buffer_.prepare(kHeadStartReadBytes),
                          [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                            // No request has begun: its end or failure is a plain close.
                            if (ec) return self->close();
                            self->buffer_.commit(bytes);
                            self->read_head();
                          });
}

void HttpConnection::parse_head() {
  // The library's head limit (8 KiB, request line included) stays. Its body limit would refuse a
  // large declared length as soon as the head is complete: a body of any size is taken.
  head_parser_.emplace();
  head_parser_->body_limit(boost::none);
  http::async_read_header(
      socket_, buffer_, *head_parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
}

void HttpConnection::on_head(beast::error_code ec) {
  if (ec) {
    const auto message = head_error_message(ec, head_parser_->get());
    if (!message) return close();
    return refuse(*message);
  }
  disarm(read_deadline_);
  const auto& head = head_parser_->get();
  if (const auto message = framing_error_message(head)) return refuse(*message);
  const bool expects_continue =
      head.version() >= 11 && beast::iequals(head[http::field::expect], "100-continue");
  if (context_.reads_body(head.method_string(), head.target())) {
    return start_body(expects_continue);
  }
  start_discard(expects_continue);
}

void HttpConnection::start_body(bool expects_continue) {
  body_parser_.emplace(std::move(*head_parser_));
  head_parser_.reset();
  // Capture frames can be megabytes.
  body_parser_->body_limit(boost::none);
  if (!expects_continue) return read_body();
  auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                    body_parser_->get().version());
  arm(write_deadline_, context_.deadlines.reply_progress);
  http::async_write(socket_, *interim,
                    [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
                      disarm(self->write_deadline_);
                      if (ec) return self->close();
                      self->read_body();
                    });
}

void HttpConnection::read_body() {
  if (body_parser_->is_done()) {
    const ReplyFraming framing = framing_of(*body_parser_);
    http::request<http::string_body> message = body_parser_->release();
    body_parser_.reset();
    HttpRequest request = request_of(message);
    request.body = std::move(message.body());
    return hand_over(std::move(request), framing);
  }
  arm(read_deadline_, context_.deadlines.body_progress);
  http::async_read_some(
      socket_, buffer_, *body_parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
}

void HttpConnection::on_body(beast::error_code ec) {
  if (!ec) return read_body();
  // A client that goes away mid-body, or whose body stalled, leaves nothing behind.
  if (!is_unreadable_body(ec)) return close();
  close_after_reply_ = true;
  HttpRequest request = request_of(body_parser_->get());
  request.body_error = ec.message();
  const ReplyFraming framing = framing_of(*body_parser_);
  body_parser_.reset();
  hand_over(std::move(request), framing);
}

void HttpConnection::start_discard(bool expects_continue) {
  HttpRequest request = request_of(head_parser_->get());
  const ReplyFraming framing = framing_of(*head_parser_);
  if (expects_continue) {
    // The client holds its body back until told to send it, and it never will be: where the
    // next request would start is unknown, so the reply closes the connection.
    close_after_reply_ = true;
  } else {
    discard_parser_.emplace(std::move(*head_parser_));
    discard_parser_->body_limit(boost::none);
    discarding_ = !discard_parser_->is_done();
  }
  head_parser_.reset();
  hand_over(std::move(request), framing);
  if (discarding_) discard_body();
}

void HttpConnection::discard_body() {
  // While the request waits for its reply, a stalled body costs nothing but the descriptor.
  if (!reply_pending_ && !lingering_) arm(read_deadline_, context_.deadlines.body_progress);
  http::async_read_some(
      socket_, buffer_, *discard_parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_discard(ec); });
}

void HttpConnection::on_discard(beast::error_code ec) {
  if (!ec && !discard_parser_->is_done()) return discard_body();
  discarding_ = false;
  if (lingering_ || (ec && !is_unreadable_body(ec))) return close();
  if (ec) {
    close_after_reply_ = true;
    if (!reply_pending_) linger_close();
    return;
  }
  discard_parser_.reset();
  if (reply_pending_) return;  // the written reply goes on from here
  disarm(read_deadline_);
  await_next_head();
}

void HttpConnection::hand_over(HttpRequest request, ReplyFraming framing) {
  disarm(read_deadline_);
  reply_pending_ = true;
  framing_ = framing;
  // Holding only the connection keeps the operation within std::function's own storage: no
  // allocation per request. The framing waits in the connection, untouched until the reply.
  request.respond = [self = shared_from_this()](HttpReply reply) {
    asio::post(self->socket_.get_executor(), [self, reply = std::move(reply)]() mutable {
      self->write_reply(self->framing_, std::move(reply));
    });
  };
  context_.queue.push(std::move(request));
}

void HttpConnection::refuse(std::string_view message) {
  disarm(read_deadline_);
  head_parser_.reset();
  close_after_reply_ = true;
  reply_pending_ = true;
  write_reply(ReplyFraming{11, false, false},
              HttpReply{kStatusBadRequest, error_body(message, current_timestamp())});
}

void HttpConnection::write_reply(ReplyFraming framing, HttpReply reply) {
  response_.emplace();
  response_->version(framing.version);
  response_->result(reply.status);
  response_->set(http::field::content_type, kJsonContentType);
  response_->keep_alive(framing.keep_alive && !close_after_reply_);
  response_->body() = reply.shared_body ? *reply.shared_body : std::move(reply.body);
  response_->prepare_payload();
  reply_closes_ = response_->need_eof();
  head_only_reply_ = framing.head;
  serializer_.emplace(*response_);
  serializer_->split(head_only_reply_);
  write_some();
}

void HttpConnection::write_some() {
  arm(write_deadline_, context_.deadlines.reply_progress);
  http::async_write_some(
      socket_, *serializer_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_write(ec); });
}

void HttpConnection::on_write(beast::error_code ec) {
  const bool written =
      !ec && (head_only_reply_ ? serializer_->is_header_done() : serializer_->is_done());
  if (!ec && !written) return write_some();
  disarm(write_deadline_);
  serializer_.reset();
  response_.reset();
  reply_pending_ = false;
  // A reply that cannot be written is dropped: the client has gone away.
  if (ec) return close();
  if (reply_closes_ || close_after_reply_) return linger_close();
  if (discarding_) return arm(read_deadline_, context_.deadlines.body_progress);
  await_next_head();
}

void HttpConnection::arm(Deadline& deadline, std::chrono::milliseconds after) {
  deadline.due = asio::steady_timer::clock_type::now() + after;
  if (deadline.waiting && deadline.timer.expiry() <= deadline.due) return;
  wait_for(deadline);
}

void HttpConnection::wait_for(Deadline& deadline) {
  deadline.waiting = true;
  // Cancels a later wait; its handler then sees the abort and leaves the deadline alone.
  deadline.timer.expires_at(deadline.due);
  deadline.timer.async_wait([self = shared_from_this(), &deadline](beast::error_code ec) {
    if (ec) return;
    // A deadline moved or lifted after the wait began, or just after it passed.
    if (deadline.due == asio::steady_timer::time_point::max()) {
      deadline.waiting = false;
      return;
    }
    if (deadline.due > asio::steady_timer::clock_type::now()) return self->wait_for(deadline);
    self->close();
  });
}

void HttpConnection::disarm(Deadline& deadline) {
  deadline.due = asio::steady_timer::time_point::max();
}

void HttpConnection::linger_close() {
  lingering_ = true;
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  arm(read_deadline_, context_.deadlines.linger);
  if (discarding_) return;  // the discarding read drains until the deadline
  linger_bytes_left_ = context_.deadlines.linger_bytes;
  buffer_.clear();
  linger_read();
}

void HttpConnection::linger_read() {
  socket_.async_read_some(buffer_.prepare(std::min(linger_bytes_left_, kLingerReadBytes)),
                          [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                            if (ec || bytes >= self->linger_bytes_left_) return self->close();
                            self->linger_bytes_left_ -= bytes;
                            self->linger_read();
                          });
}

void HttpConnection::close() {
  // The waits end now rather than at their old expiry: each holds the connection alive.
  for (Deadline* deadline : {&read_deadline_, &write_deadline_}) {
    disarm(*deadline);
    deadline->waiting = false;
    deadline->timer.cancel();
  }
  beast::error_code ignored;
  socket_.close(ignored);
}

}  // namespace

void serve_connection(tcp::socket socket, ConnectionContext context) {
  std::make_shared<HttpConnection>(std::move(socket), context)->start();
}

}  // namespace relay
