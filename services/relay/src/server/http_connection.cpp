// One client connection: reads each request, queues it and writes its reply.
#include "server/http_connection.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstdint>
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
#include "server/arrived_body.hpp"
#include "server/body_growth.hpp"
#include "server/connection_phase.hpp"
#include "server/discarded_body.hpp"
#include "server/error_reply.hpp"
#include "server/outgoing_reply.hpp"
#include "server/request_framing.hpp"
#include "server/request_head_check.hpp"
#include "server/transfer_rate.hpp"

namespace relay {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = asio::steady_timer::clock_type;

constexpr std::size_t kLingerReadBytes = 16 * 1024;
// What one read takes while a head's first byte other than an empty line is awaited.
constexpr std::size_t kHeadStartReadBytes = 16 * 1024;
// Body bytes pass through the read buffer into the body, and a head stops at the parser's own
// 8 KiB limit; nothing else in a request needs to be held whole. Without a cap, a chunk-size
// line (its extensions) or a trailer section that never ends would grow the buffer for as long
// as the client sends. The cap is above the head limit plus one read, so a head always fails
// at the head limit first.
constexpr std::size_t kReadBufferMaxBytes = 8 * 1024 + 64 * 1024;
// The most one read of a body brings into the read buffer (the library's read size).
constexpr std::size_t kBodyReadBytes = 64 * 1024;
// Replies this large are held in the reply budget; smaller ones nearly always leave in one
// send, and counting them would cost every request a lock for nothing.
constexpr std::size_t kBudgetedReplyBytes = 64 * 1024;

// A deadline that moves without touching the timer: `due` is the deadline (max when lifted),
// and at most one wait runs, waking no later than `due`. A wait that wakes early waits again
// for the moved deadline, so moving a deadline later or lifting it costs nothing; only a
// deadline earlier than the running wait restarts it.
struct Deadline {
  explicit Deadline(const tcp::socket::executor_type& executor) : timer(executor) {}

  asio::steady_timer timer;
  Clock::time_point due = Clock::time_point::max();
  bool waiting = false;  // a wait of ours is on the timer
};

// A body being read: its place in the budget's line and its share of the budget.
struct BodyInBudget {
  std::uint64_t place = 0;
  BodyLease lease;
};

// All members are touched only on the connection's strand, which is the socket's executor.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket&& socket, ConnectionContext context)
      : socket_(std::move(socket)),
        context_(context),
        read_deadline_(socket_.get_executor()),
        write_deadline_(socket_.get_executor()),
        body_rate_(context.deadlines.body_window, context.deadlines.window_bytes),
        reply_rate_(context.deadlines.reply_window, context.deadlines.window_bytes) {}

  void start() {
    slot_ = context_.registry.add([weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        asio::post(self->socket_.get_executor(), [self] { self->on_evict(); });
      }
    });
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
  void parse_buffered_head();
  void on_head(beast::error_code ec);
  void start_body(bool expects_continue);
  void read_body();
  bool make_body_room();
  void on_body_room(std::size_t capacity, std::size_t granted);
  void on_body(beast::error_code ec, std::size_t bytes);
  void finish_body();
  void end_body();
  void start_discard(bool expects_continue);
  void discard_body();
  void on_discard(beast::error_code ec, std::size_t bytes);
  void hand_over(HttpRequest request, ReplyFraming framing);
  void write_reply(HttpReply reply);
  void refuse(std::string_view message);
  void write_rest();
  void on_write(beast::error_code ec, std::size_t bytes);
  void hold_reply();
  void release_reply();
  void arm(Deadline& deadline, std::chrono::milliseconds after);
  void arm_at(Deadline& deadline, Clock::time_point due);
  void wait_for(Deadline& deadline);
  static void disarm(Deadline& deadline);
  void set_standby(ConnectionStandby standby);
  void set_read(ReadPhase phase);
  void set_write(WritePhase phase);
  bool closed() const { return write_ == WritePhase::kClosed; }
  void on_evict();
  void linger_close();
  void linger_read();
  void close();

  tcp::socket socket_;
  ConnectionContext context_;
  std::shared_ptr<ConnectionSlot> slot_;
  ConnectionStandby standby_ = ConnectionStandby::kAwaitingFirstHead;
  // Head and body reading, and the linger; never armed while a request of ours is queued.
  Deadline read_deadline_;
  // Progress of the reply (or interim reply) being written.
  Deadline write_deadline_;
  TransferRate body_rate_;   // of the body read or discarded
  TransferRate reply_rate_;  // of the reply being written
  beast::flat_buffer buffer_{kReadBufferMaxBytes};
  std::optional<http::request_parser<http::empty_body>> head_parser_;
  std::optional<http::request_parser<ArrivedBody>> body_parser_;
  std::optional<BodyInBudget> body_in_budget_;  // while a body is read
  std::optional<http::request_parser<DiscardedBody>> discard_parser_;
  // The reply being written, kept until its last byte is taken.
  OutgoingReply reply_;
  std::uint64_t reply_ticket_ = 0;  // in the reply budget; 0 when not held there
  std::uint64_t reply_number_ = 0;  // counts replies, so a late drop finds its own
  ReplyFraming framing_;            // of the request handed over; read when its reply comes back
  bool close_after_reply_ = false;  // the request stream's framing is lost
  // See connection_phase.hpp for the legal pairs and steps, checked in debug builds.
  ReadPhase read_ = ReadPhase::kHead;
  WritePhase write_ = WritePhase::kNone;
  std::size_t linger_bytes_left_ = 0;
};

void HttpConnection::await_next_head() {
  if (buffer_.size() > 0) {
    set_read(ReadPhase::kHead);
    arm(read_deadline_, context_.deadlines.head);
    return read_head();
  }
  set_standby(ConnectionStandby::kIdle);
  arm(read_deadline_, context_.deadlines.keep_alive_idle);
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
    if (ec || self->closed()) return self->close();
    self->set_standby(ConnectionStandby::kBusy);
    self->set_read(ReadPhase::kHead);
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
      return parse_buffered_head();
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

// The whole head is in the buffer: parsed here, without a round through the library's read,
// which would post its completion. What the parser still lacks, the library reads.
void HttpConnection::parse_buffered_head() {
  head_parser_.emplace();
  head_parser_->body_limit(boost::none);
  beast::error_code ec;
  buffer_.consume(head_parser_->put(buffer_.data(), ec));
  if (ec == http::error::need_more) {
    return http::async_read_header(
        socket_, buffer_, *head_parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
  }
  on_head(ec);
}

void HttpConnection::on_head(beast::error_code ec) {
  if (closed()) return;
  set_standby(ConnectionStandby::kBusy);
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
  set_read(ReadPhase::kBody);
  // Capture frames can be megabytes.
  body_parser_->body_limit(boost::none);
  if (!body_parser_->is_done()) {
    body_in_budget_.emplace(
        BodyInBudget{context_.body_budget->begin_body(), BodyLease(context_.body_budget)});
  }
  if (!expects_continue) {
    body_rate_.begin(Clock::now());
    return read_body();
  }
  auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                    body_parser_->get().version());
  set_write(WritePhase::kWriting);
  arm(write_deadline_, context_.deadlines.reply_window);
  http::async_write(socket_, *interim,
                    [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
                      disarm(self->write_deadline_);
                      if (ec || self->closed()) return self->close();
                      self->set_write(WritePhase::kNone);
                      self->body_rate_.begin(Clock::now());
                      self->read_body();
                    });
}

void HttpConnection::read_body() {
  if (body_parser_->is_done()) return finish_body();
  if (!make_body_room()) return;
  arm_at(read_deadline_, body_rate_.deadline());
  http::async_read_some(socket_, buffer_, *body_parser_,
                        [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                          self->on_body(ec, bytes);
                        });
}

// Makes the body's string hold what the next read may bring, within the body budget. False when
// the body must wait for room; on_body_room() goes on once the budget grants it.
bool HttpConnection::make_body_room() {
  const std::string& body = body_parser_->get().body();
  const boost::optional<std::uint64_t> left = body_parser_->content_length_remaining();
  const std::uint64_t capacity =
      next_body_capacity({body.size(), body.capacity(), buffer_.size(), kBodyReadBytes,
                          left ? std::optional<std::uint64_t>(*left) : std::nullopt});
  if (capacity == 0) return true;
  const std::size_t granted = static_cast<std::size_t>(capacity) - body_in_budget_->lease.bytes();
  const bool nearly_read = left && *left <= context_.budgets.small_body_left_bytes;
  auto resume = [self = shared_from_this(), capacity, granted] {
    asio::post(self->socket_.get_executor(), [self, capacity, granted] {
      self->on_body_room(static_cast<std::size_t>(capacity), granted);
    });
  };
  if (context_.body_budget->grow(body_in_budget_->place, granted, nearly_read, resume)) {
    on_body_room(static_cast<std::size_t>(capacity), granted);
    return true;
  }
  set_read(ReadPhase::kWaitingForBudget);
  body_rate_.pause(Clock::now());
  arm(read_deadline_, context_.budgets.longest_body_wait);
  return false;
}

void HttpConnection::on_body_room(std::size_t capacity, std::size_t granted) {
  if (closed()) {
    // Granted as the connection closed: given straight back.
    BodyLease returned(context_.body_budget);
    returned.add(granted);
    return;
  }
  body_in_budget_->lease.add(granted);
  std::string& body = body_parser_->get().body();
  // A fresh string of exactly the new capacity: growing in place may round it up.
  std::string grown;
  grown.reserve(capacity);
  grown.append(body);
  body.swap(grown);
  if (read_ != ReadPhase::kWaitingForBudget) return;
  set_read(ReadPhase::kBody);
  body_rate_.resume(Clock::now());
  read_body();
}

void HttpConnection::on_body(beast::error_code ec, std::size_t bytes) {
  if (closed()) return;
  body_rate_.moved(Clock::now(), bytes);
  const std::size_t capacity = body_parser_->get().body().capacity();
  if (capacity > body_in_budget_->lease.bytes()) {
    // The string outgrew what was granted for it: counted, though it cannot wait now.
    context_.body_budget->charge(capacity - body_in_budget_->lease.bytes());
    body_in_budget_->lease.add(capacity - body_in_budget_->lease.bytes());
  }
  if (!ec) return read_body();
  // A client that goes away mid-body, or whose body stalled, leaves nothing behind.
  if (!is_unreadable_body(ec)) return close();
  close_after_reply_ = true;
  HttpRequest request = request_of(body_parser_->get());
  request.body_error = ec.message();
  const ReplyFraming framing = framing_of(*body_parser_);
  body_parser_.reset();
  end_body();
  set_read(ReadPhase::kIdle);
  hand_over(std::move(request), framing);
}

void HttpConnection::finish_body() {
  const ReplyFraming framing = framing_of(*body_parser_);
  http::request<ArrivedBody> message = body_parser_->release();
  body_parser_.reset();
  HttpRequest request = request_of(message);
  request.body = std::move(message.body());
  if (body_in_budget_) request.body_lease = std::move(body_in_budget_->lease);
  end_body();
  set_read(ReadPhase::kIdle);
  hand_over(std::move(request), framing);
}

// The body is no longer read: its place in line goes, and any share it still holds.
void HttpConnection::end_body() {
  if (!body_in_budget_) return;
  context_.body_budget->end_body(body_in_budget_->place);
  body_in_budget_.reset();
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
    if (!discard_parser_->is_done()) set_read(ReadPhase::kDiscarding);
  }
  if (read_ == ReadPhase::kHead) set_read(ReadPhase::kIdle);
  head_parser_.reset();
  // The body's rate clock runs only once the reply is written.
  body_rate_.begin(Clock::now());
  body_rate_.pause(Clock::now());
  hand_over(std::move(request), framing);
  if (read_ == ReadPhase::kDiscarding) discard_body();
}

void HttpConnection::discard_body() {
  // While the request waits for its reply, a stalled body costs nothing but the descriptor.
  if (write_ == WritePhase::kNone) arm_at(read_deadline_, body_rate_.deadline());
  http::async_read_some(socket_, buffer_, *discard_parser_,
                        [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                          self->on_discard(ec, bytes);
                        });
}

void HttpConnection::on_discard(beast::error_code ec, std::size_t bytes) {
  body_rate_.moved(Clock::now(), bytes);
  if (!ec && !discard_parser_->is_done()) return discard_body();
  if (closed()) return;
  set_read(ReadPhase::kIdle);
  if (write_ == WritePhase::kLingering || (ec && !is_unreadable_body(ec))) return close();
  if (ec) {
    close_after_reply_ = true;
    if (write_ == WritePhase::kNone) linger_close();
    return;
  }
  discard_parser_.reset();
  if (write_ != WritePhase::kNone) return;  // the written reply goes on from here
  disarm(read_deadline_);
  await_next_head();
}

void HttpConnection::hand_over(HttpRequest request, ReplyFraming framing) {
  disarm(read_deadline_);
  set_write(WritePhase::kReplyPending);
  framing_ = framing;
  // Holding only the connection keeps the operation within std::function's own storage: no
  // allocation per request. The framing waits in the connection, untouched until the reply.
  request.respond = [self = shared_from_this()](HttpReply reply) {
    asio::post(self->socket_.get_executor(),
               [self, reply = std::move(reply)]() mutable { self->write_reply(std::move(reply)); });
  };
  context_.queue.push(std::move(request));
}

void HttpConnection::write_reply(HttpReply reply) {
  // Closed while the request waited (its client went away): the reply is dropped.
  if (closed()) return;
  set_write(WritePhase::kWriting);
  reply_ = outgoing_reply(framing_.version, framing_.head,
                          framing_.keep_alive && !close_after_reply_, std::move(reply));
  reply_rate_.begin(Clock::now());
  hold_reply();
  write_rest();
}

void HttpConnection::refuse(std::string_view message) {
  disarm(read_deadline_);
  head_parser_.reset();
  close_after_reply_ = true;
  set_read(ReadPhase::kIdle);
  set_write(WritePhase::kWriting);
  reply_ = outgoing_reply(11, false, false,
                          HttpReply{kStatusBadRequest, error_body(message, current_timestamp())});
  reply_rate_.begin(Clock::now());
  write_rest();
}

void HttpConnection::hold_reply() {
  ++reply_number_;
  const std::size_t bytes = body_of(reply_).size();
  if (bytes < kBudgetedReplyBytes) return;
  auto drop = [weak = weak_from_this(), number = reply_number_] {
    auto self = weak.lock();
    if (!self) return;
    asio::post(self->socket_.get_executor(), [self, number] {
      // Dropped for the reply budget: the reply is lost as one that cannot be written.
      if (self->reply_ticket_ != 0 && self->reply_number_ == number) {
        self->reply_ticket_ = 0;
        self->close();
      }
    });
  };
  reply_ticket_ = context_.reply_budget.hold(reply_.shared, bytes, std::move(drop), Clock::now());
}

void HttpConnection::release_reply() {
  if (reply_ticket_ != 0) context_.reply_budget.release(reply_ticket_);
  reply_ticket_ = 0;
  std::string().swap(reply_.text);
  reply_.shared.reset();
}

void HttpConnection::write_rest() {
  arm_at(write_deadline_, reply_rate_.deadline());
  const UnsentParts parts = unsent_parts(reply_);
  const std::array<asio::const_buffer, 2> buffers = {
      asio::buffer(parts.head.data(), parts.head.size()),
      asio::buffer(parts.body.data(), parts.body.size())};
  socket_.async_write_some(buffers,
                           [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                             self->on_write(ec, bytes);
                           });
}

void HttpConnection::on_write(beast::error_code ec, std::size_t bytes) {
  const Clock::time_point now = Clock::now();
  reply_rate_.moved(now, bytes);
  if (reply_ticket_ != 0) context_.reply_budget.taken(reply_ticket_, bytes, now);
  reply_.sent += bytes;
  if (!ec && reply_.sent < total_bytes(reply_)) return write_rest();
  disarm(write_deadline_);
  release_reply();
  if (closed()) return;
  set_write(WritePhase::kNone);
  // A reply that cannot be written is dropped: the client has gone away.
  if (ec) return close();
  if (reply_.closes || close_after_reply_) return linger_close();
  if (read_ == ReadPhase::kDiscarding) {
    body_rate_.resume(Clock::now());
    return arm_at(read_deadline_, body_rate_.deadline());
  }
  await_next_head();
}

void HttpConnection::arm(Deadline& deadline, std::chrono::milliseconds after) {
  arm_at(deadline, Clock::now() + after);
}

void HttpConnection::arm_at(Deadline& deadline, Clock::time_point due) {
  deadline.due = due;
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
    if (deadline.due == Clock::time_point::max()) {
      deadline.waiting = false;
      return;
    }
    if (deadline.due > Clock::now()) return self->wait_for(deadline);
    self->close();
  });
}

void HttpConnection::disarm(Deadline& deadline) { deadline.due = Clock::time_point::max(); }

void HttpConnection::set_read(ReadPhase phase) {
  assert(is_legal_read_step(read_, phase));
  read_ = phase;
  assert(is_legal_phase_pair(read_, write_));
}

void HttpConnection::set_write(WritePhase phase) {
  assert(is_legal_write_step(write_, phase));
  write_ = phase;
  assert(is_legal_phase_pair(read_, write_));
}

void HttpConnection::set_standby(ConnectionStandby standby) {
  if (standby_ == standby) return;
  standby_ = standby;
  slot_->set(standby);
}

// Picked to make room for a new connection: closes unless a request began meanwhile.
void HttpConnection::on_evict() {
  if (standby_ == ConnectionStandby::kBusy) return context_.registry.spare(slot_);
  close();
}

void HttpConnection::linger_close() {
  set_write(WritePhase::kLingering);
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  arm(read_deadline_, context_.deadlines.linger);
  if (read_ == ReadPhase::kDiscarding) return;  // it drains until the deadline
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
  if (closed()) return;
  set_read(ReadPhase::kIdle);
  set_write(WritePhase::kClosed);
  end_body();
  release_reply();
  context_.registry.remove(slot_);
}

}  // namespace

void serve_connection(tcp::socket socket, ConnectionContext context) {
  std::make_shared<HttpConnection>(std::move(socket), context)->start();
}

}  // namespace relay
