// A scriptable HTTP/1.1 server on 127.0.0.1 for console tests.
#include "support/fake_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/loopback_listener.hpp"
#include "util/ascii_case.hpp"

namespace console_test {
namespace {

// Bounds every wait of the server, so that a test that forgets to stop cannot hang it.
constexpr int kWaitLimitMs = 10'000;
// A head still lacking its blank line past this size ends the read. The check runs before each
// receive, so the buffer can reach just over 64 KiB plus one 4096-byte read.
constexpr std::size_t kHeadLimit = 64 * 1024;

// Strips only spaces and tabs at both ends. Header values pass through it, so "Content-Length:  12
// " yields "12".
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Retries a send cut short by a signal and gives up quietly on any other failure or a zero send.
// MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE in the test process.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// The reason phrase is deliberately not a standard one: clients must not echo it.
std::string response_head(const FakeResponse& response, std::size_t content_length) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Scripted\r\n";
  // Content-Length is written from the argument, not from the body, so stall and cut responses can
  // announce more bytes than they send. Scripted headers follow these two lines, so a scripted
  // header of the same name becomes a second line rather than a replacement.
  head += "Content-Length: " + std::to_string(content_length) + "\r\n";
  head += "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

// Fills `request` from the head text (request line and header lines, without the blank line).
bool parse_head(std::string_view head, RecordedRequest& request) {
  // Example: "GET /v1/signals?x=1 HTTP/1.1" gives method "GET" and target "/v1/signals?x=1". A
  // request line with fewer than two spaces is rejected.
  std::size_t line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  std::size_t first_space = request_line.find(' ');
  std::size_t second_space = request_line.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) return false;
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  // Each pass reads the line after the previous CRLF. The last header has no CRLF because the
  // blank line was cut off, so that line runs to the end and then ends the loop. Lines without a
  // colon are skipped.
  while (line_end != std::string_view::npos) {
    std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    std::string_view line = head.substr(
        start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
  }
  return true;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (console::equal_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

FakeResponse reply(int status, std::string body, HeaderList headers) {
  return FakeResponse{FakeAction::kReply, status, std::move(headers), std::move(body), 0};
}

FakeResponse json_reply(int status, std::string body) {
  return reply(status, std::move(body), {{"Content-Type", "application/json"}});
}

FakeResponse redirect(std::string location, int status) {
  return reply(status, "", {{"Location", std::move(location)}});
}

FakeResponse close_without_reply() {
  FakeResponse response;
  response.action = FakeAction::kCloseWithoutReply;
  return response;
}

FakeResponse never_reply() {
  FakeResponse response;
  response.action = FakeAction::kNeverReply;
  return response;
}

FakeResponse stall_body(int status, std::string sent_part, std::size_t declared_length) {
  return FakeResponse{FakeAction::kStallBody, status, {}, std::move(sent_part), declared_length};
}

FakeResponse cut_body(int status, std::string sent_part, std::size_t declared_length) {
  return FakeResponse{FakeAction::kCutBody, status, {}, std::move(sent_part), declared_length};
}

FakeResponse endless_body() {
  FakeResponse response;
  response.action = FakeAction::kEndlessBody;
  // 2^50 bytes is announced, so the client never sees the body complete.
  response.declared_length = std::size_t{1} << 50;
  return response;
}

// The stop pipe exists before the thread starts, so every poll in the thread can watch it from its
// first call.
bool FakeHttpServer::start() {
  if (::pipe(stop_pipe_) != 0) return false;
  listen_fd_ = listen_on_loopback(port_);
  if (listen_fd_ < 0) return false;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void FakeHttpServer::stop() {
  // The join comes before the descriptors are closed, so the serving thread never polls a closed
  // descriptor.
  signal_stop(stop_pipe_[1]);
  if (thread_.joinable()) thread_.join();
  close_descriptors({&listen_fd_, &stop_pipe_[0], &stop_pipe_[1]});
}

std::string FakeHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeHttpServer::add_response(FakeResponse response) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(response));
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FakeResponse FakeHttpServer::next_response() {
  // The lock is taken because the test thread may queue responses while the serving thread takes
  // them.
  std::lock_guard lock(mutex_);
  if (script_.empty()) return reply(404, "no scripted response");
  FakeResponse response = std::move(script_.front());
  script_.pop_front();
  return response;
}

// True when `fd` has data or was closed by the peer; false on stop or after the wait limit.
bool FakeHttpServer::wait_readable(int fd) {
  // The stop pipe wins even when `fd` is also ready. POLLHUP or POLLERR alone also count as
  // readable, and the next recv then reports the close.
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
  int ready = ::poll(fds, 2, kWaitLimitMs);
  if (ready <= 0 || fds[1].revents != 0) return false;
  return fds[0].revents != 0;
}

// Sends blocks of JSON-string bytes while the peer takes them, within the server's wait limit for
// each block and at most 64 GiB in all.
void FakeHttpServer::stream_endlessly(int fd) {
  // Sends 1 MiB blocks, up to 65536 of them. With MSG_DONTWAIT a partial or refused send needs no
  // retry: every byte is 'x', and EAGAIN just returns to poll, though it still uses up one block
  // of the count.
  const std::string block(1 << 20, 'x');
  for (int i = 0; i < 64 * 1024; ++i) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, kWaitLimitMs) <= 0 || fds[1].revents != 0) return;
    if ((fds[0].revents & POLLOUT) == 0) return;
    if (::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
        errno != EAGAIN && errno != EINTR) {
      return;
    }
  }
}

void FakeHttpServer::serve() {
  // Handles one connection at a time. If no client connects for 10 s, or on stop, serving ends for
  // good.
  while (wait_readable(listen_fd_)) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve_connection(fd);
    ::close(fd);
  }
}

// False on stop, timeout, peer close or receive error. Any of these abandons the request.
bool FakeHttpServer::receive_more(int fd, std::string& received) {
  char buffer[4096];
  if (!wait_readable(fd)) return false;
  ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
  if (count <= 0) return false;
  received.append(buffer, static_cast<std::size_t>(count));
  return true;
}

std::optional<RecordedRequest> FakeHttpServer::read_request(int fd) {
  std::string received;
  std::size_t blank = 0;
  // Example: blank line found at 96, so the body starts at 100. With Content-Length 5 the loop
  // reads until 105 bytes are held, and anything past them is dropped. A missing or non-numeric
  // length means no body.
  while ((blank = received.find("\r\n\r\n")) == std::string::npos) {
    if (received.size() > kHeadLimit || !receive_more(fd, received)) return std::nullopt;
  }
  RecordedRequest request;
  if (!parse_head(std::string_view(received).substr(0, blank), request)) return std::nullopt;
  std::optional<std::string> length_text = request.header("Content-Length");
  std::size_t body_length = length_text ? std::strtoull(length_text->c_str(), nullptr, 10) : 0;
  std::size_t body_start = blank + 4;
  while (received.size() < body_start + body_length) {
    if (!receive_more(fd, received)) return std::nullopt;
  }
  request.body = received.substr(body_start, body_length);
  return request;
}

void FakeHttpServer::serve_connection(int fd) {
  // A request is recorded before its response is chosen, so requests answered by closing are
  // recorded too. Unparsable requests are neither recorded nor use up a scripted response.
  std::optional<RecordedRequest> request = read_request(fd);
  if (!request) return;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(*request);
  }
  FakeResponse response = next_response();
  switch (response.action) {
    case FakeAction::kReply:
      send_all(fd, response_head(response, response.body.size()) + response.body);
      return;
    case FakeAction::kCloseWithoutReply:
      return;
    case FakeAction::kNeverReply:
      // Holds until the client sends more, closes, the server stops, or 10 s pass.
      wait_readable(fd);
      return;
    case FakeAction::kStallBody:
    case FakeAction::kCutBody:
      send_all(fd, response_head(response, response.declared_length) + response.body);
      // The stall holds the connection open. The cut returns at once, and serve() then closes the
      // socket short of the announced length.
      if (response.action == FakeAction::kStallBody) wait_readable(fd);
      return;
    case FakeAction::kEndlessBody:
      // Opens a JSON object and an unterminated string, so the streamed 'x' bytes stay inside that
      // string.
      send_all(fd, response_head(response, response.declared_length) + R"({"signals":[")");
      stream_endlessly(fd);
      return;
  }
}

}  // namespace console_test
