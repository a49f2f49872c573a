// A tiny raw-socket HTTP/1.1 client for tests against a server on 127.0.0.1.
#include "support/http_test_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace relay {

namespace {

using Clock = std::chrono::steady_clock;

// std::equal with both ranges returns false when the lengths differ, so "Content-Length" never
// matches a prefix or extension of itself; each char goes through unsigned char first because
// std::tolower is undefined for negative values.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Parses "status line CRLF (name: value CRLF)* CRLF" into `response`.
tl::expected<void, std::string> parse_head(std::string_view head, HttpResponse& response) {
  // The head given here ends with the CRLF of its last header line, so every line, the status line
  // included, is terminated by a CRLF that find can see.
  std::size_t line_end = head.find("\r\n");
  response.status_line = std::string(head.substr(0, line_end));
  const std::size_t blank = response.status_line.find(' ');
  if (blank == std::string::npos)
    return tl::unexpected("malformed status line: " + response.status_line);
  // Parses only the digits after the first space: "HTTP/1.1 200 OK" gives 200, stopping at the
  // next space; when no digits follow, status keeps its default of 0 and no error is returned.
  std::from_chars(response.status_line.data() + blank + 1,
                  response.status_line.data() + response.status_line.size(), response.status);
  // The loop stops once the CRLF just found is the last two bytes of the head. For "HTTP/1.1 200
  // OK\r\nA: b\r\n" (size 23), the first CRLF is at 15, so one header "A: b" is read from 17; its
  // CRLF at 21 gives 21 + 2 = 23, not below 23, and the loop ends.
  while (line_end != std::string_view::npos && line_end + 2 < head.size()) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return tl::unexpected("malformed header: " + std::string(line));
    // Only leading spaces are stripped; trailing spaces and the name's letter case are kept as
    // sent.
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return {};
}

}  // namespace

// A linear scan, so with repeated headers only the earliest is ever returned.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

std::string format_request(std::string_view method, std::string_view target, std::string_view body,
                           const std::vector<std::string>& extra_headers) {
  // Host is always 127.0.0.1. With an empty body no Content-Length is written, so a caller wanting
  // "Content-Length: 0" must pass it in `extra_headers`.
  std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  text += "Host: 127.0.0.1\r\n";
  if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  for (const std::string& header : extra_headers) text += header + "\r\n";
  text += "\r\n";
  text += body;
  return text;
}

tl::expected<HttpTestConnection, std::string> HttpTestConnection::open(
    std::uint16_t port, std::optional<int> receive_buffer_bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return tl::unexpected(std::string("socket: ") + std::strerror(errno));
  // Before connect, so that the window offered to the server is small from the start.
  if (receive_buffer_bytes && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &*receive_buffer_bytes,
                                           sizeof *receive_buffer_bytes) != 0) {
    const std::string error = std::string("SO_RCVBUF: ") + std::strerror(errno);
    ::close(fd);
    return tl::unexpected(error);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const std::string error = std::string("connect: ") + std::strerror(errno);
    ::close(fd);
    return tl::unexpected(error);
  }
  // The new object owns the descriptor from here; its destructor closes it.
  return HttpTestConnection(fd);
}

// Leaving -1 in `other` stops its destructor from closing the descriptor now owned here.
HttpTestConnection::HttpTestConnection(HttpTestConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

HttpTestConnection::~HttpTestConnection() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because send may accept only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// peer into an EPIPE error instead of a SIGPIPE that would end the test process.
tl::expected<void, std::string> HttpTestConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return tl::unexpected(std::string("send: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

bool HttpTestConnection::receive_more(Clock::time_point deadline) {
  // The remaining time is recomputed from the shared deadline on each call and clamped to 0 once
  // passed, so a late call polls without waiting rather than with a negative timeout.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd poll_fd{fd_, POLLIN, 0};
  if (::poll(&poll_fd, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
  char chunk[65536];
  const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
  if (got <= 0) return false;
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

tl::expected<HttpResponse, std::string> HttpTestConnection::read_response(
    bool head_request, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::size_t head_end;
  // Bytes left over from an earlier response are searched too, so back-to-back responses on one
  // connection are read one per call.
  while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!receive_more(deadline)) return tl::unexpected("no complete response head: " + buffer_);
  }
  HttpResponse response;
  if (auto parsed = parse_head(std::string_view(buffer_).substr(0, head_end + 2), response);
      !parsed) {
    return tl::unexpected(parsed.error());
  }
  // Drops the head plus the blank line (the 4 bytes of "\r\n\r\n").
  buffer_.erase(0, head_end + 4);
  std::size_t length = 0;
  // Without a Content-Length, or for HEAD, the body is taken as empty; a value that is not a
  // number also leaves 0.
  if (const auto value = response.header("Content-Length"); value && !head_request) {
    std::from_chars(value->data(), value->data() + value->size(), length);
  }
  // Bytes beyond `length` stay in buffer_ for the next read_response.
  while (buffer_.size() < length) {
    if (!receive_more(deadline)) return tl::unexpected("incomplete response body: " + buffer_);
  }
  response.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return response;
}

bool HttpTestConnection::closed_by_server(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Anything read while waiting is kept in buffer_; any growth makes the result false even if the
  // close follows.
  const std::size_t before = buffer_.size();
  while (Clock::now() < deadline) {
    pollfd poll_fd{fd_, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (::poll(&poll_fd, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    // A reset counts as a close just like an end of stream.
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return buffer_.size() == before;
    if (got < 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
  return false;
}

bool HttpTestConnection::bytes_arrive(std::chrono::milliseconds timeout) {
  // Unconsumed bytes already buffered count as arrived without polling.
  if (!buffer_.empty()) return true;
  pollfd poll_fd{fd_, POLLIN, 0};
  return ::poll(&poll_fd, 1, static_cast<int>(timeout.count())) > 0 &&
         (poll_fd.revents & POLLIN) != 0;
}

bool HttpTestConnection::reset_by_server(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // No events asked for: poll reports only a hang-up or an error, and nothing is read.
    pollfd poll_fd{fd_, 0, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (::poll(&poll_fd, 1, static_cast<int>(std::max<long>(0, left.count()))) < 0) return false;
    // SO_ERROR is ECONNRESET only for a reset; an orderly close also raises POLLHUP but leaves 0,
    // which gives false.
    if ((poll_fd.revents & (POLLHUP | POLLERR)) != 0) {
      int error = 0;
      socklen_t size = sizeof error;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
      return error == ECONNRESET;
    }
  }
  return false;
}

std::optional<std::size_t> HttpTestConnection::bytes_until_closed(
    std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Bytes already buffered are counted and then discarded, so the total covers everything received
  // that no read_response consumed.
  std::size_t total = buffer_.size();
  buffer_.clear();
  while (Clock::now() < deadline) {
    pollfd poll_fd{fd_, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (::poll(&poll_fd, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) break;
    char chunk[65536];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    // Only an end of stream or a reset yields a count; a poll timeout or other error gives
    // nothing.
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return total;
    if (got < 0) break;
    total += static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

void HttpTestConnection::shutdown_send() { ::shutdown(fd_, SHUT_WR); }

void HttpTestConnection::abort() {
  // A zero linger time makes close send a reset and discard unsent data instead of an orderly FIN.
  const linger reset{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd_);
  // Marked closed so the destructor does not close the descriptor a second time.
  fd_ = -1;
}

tl::expected<HttpResponse, std::string> send_request(std::uint16_t port, std::string_view method,
                                                     std::string_view target,
                                                     std::string_view body) {
  // The connection is local, so its socket is closed when this function returns, after the one
  // response.
  auto connection = HttpTestConnection::open(port);
  if (!connection) return tl::unexpected(connection.error());
  if (auto sent = connection->send(format_request(method, target, body)); !sent) {
    return tl::unexpected(sent.error());
  }
  // Only the exact upper-case "HEAD" is treated as a body-less request.
  return connection->read_response(method == "HEAD");
}

}  // namespace relay
