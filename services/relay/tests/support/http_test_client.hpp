// A tiny raw-socket HTTP/1.1 client for tests against a server on 127.0.0.1.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace relay {

struct HttpResponse {
  std::string status_line;  // "HTTP/1.1 200 OK", without the line break
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  // The value of the first header named `name` in any letter case, or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

// The text of a request with a Host header, a Content-Length header when `body` is not empty,
// then `extra_headers` (each "Name: value"), and `body`.
std::string format_request(std::string_view method, std::string_view target,
                           std::string_view body = {},
                           const std::vector<std::string>& extra_headers = {});

// One client connection. Every wait is bounded by the given timeout.
class HttpTestConnection {
 public:
  // With `receive_buffer_bytes`, the socket's receive buffer is set to it before connecting, so
  // that what the server can send ahead of the client's reads is small and known.
  [[nodiscard]] static tl::expected<HttpTestConnection, std::string> open(
      std::uint16_t port, std::optional<int> receive_buffer_bytes = std::nullopt);

  HttpTestConnection(HttpTestConnection&& other) noexcept;
  HttpTestConnection& operator=(HttpTestConnection&&) = delete;
  ~HttpTestConnection();

  [[nodiscard]] tl::expected<void, std::string> send(std::string_view bytes);

  // Reads one response (a 100 Continue included), framed by its Content-Length; a response to
  // HEAD has no body whatever its Content-Length says.
  [[nodiscard]] tl::expected<HttpResponse, std::string> read_response(
      bool head_request = false, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // True when the server closes the connection within `timeout` with nothing more sent.
  bool closed_by_server(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // True when bytes from the server are waiting, or arrive within `timeout`; reads nothing.
  bool bytes_arrive(std::chrono::milliseconds timeout);

  // True when the server resets the connection within `timeout`. Reads nothing: what the
  // server sent stays unread, so a reply that outgrows the buffers on the way stalls for good.
  bool reset_by_server(std::chrono::milliseconds timeout);

  // Reads and counts every byte until the server ends the connection (an end of stream or a
  // reset); nothing when `timeout` passes first.
  std::optional<std::size_t> bytes_until_closed(std::chrono::milliseconds timeout);

  // Shuts the sending side: the server sees the end of the stream, and replies can still come.
  void shutdown_send();

  // Closes with a reset instead of an orderly shutdown.
  void abort();

 private:
  explicit HttpTestConnection(int fd) : fd_(fd) {}
  // Appends what arrives to buffer_; false on end of stream, error or timeout.
  bool receive_more(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string buffer_;  // received and not yet consumed
};

// Sends one request on a new connection and reads its response.
[[nodiscard]] tl::expected<HttpResponse, std::string> send_request(std::uint16_t port,
                                                                   std::string_view method,
                                                                   std::string_view target,
                                                                   std::string_view body = {});

}  // namespace relay
