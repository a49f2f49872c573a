// The relay's HTTP server: I/O threads that accept and read requests, and the hand-over of
// complete requests to the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "server/connection_deadlines.hpp"
#include "server/http_request.hpp"
#include "server/memory_budgets.hpp"

namespace relay {

class HttpServer {
 public:
  // Stops accepting, ends the I/O threads and drops every request not yet taken.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Blocks until the next complete request and hands it over; nothing once accepting has failed
  // for good. Requests come in the order in which they became complete (see RequestQueue).
  // Call from one thread only.
  std::optional<HttpRequest> next_request();

  // The port the server listens on (the one the system chose when the bind text gave 0).
  std::uint16_t port() const;

 private:
  struct Parts;  // the I/O side, kept out of this header

  explicit HttpServer(std::unique_ptr<Parts> parts);
  friend tl::expected<std::unique_ptr<HttpServer>, std::string> start_http_server(
      std::string_view bind_text, RequestReadsBody reads_body, ConnectionDeadlines deadlines,
      MemoryBudgets budgets);

  std::unique_ptr<Parts> parts_;
};

// Resolves `bind_text` (see parse_bind_text), binds and listens on the first address that
// takes it, and starts accepting on I/O threads of the server's own. `reads_body` tells which
// requests have a body to read (it is called on the I/O threads); `deadlines` bound how long each
// client may hold a connection (see serve_connection) and `budgets` what all of them may make
// the relay hold at once. The error is the description of why the text could not be resolved
// or bound.
[[nodiscard]] tl::expected<std::unique_ptr<HttpServer>, std::string> start_http_server(
    std::string_view bind_text, RequestReadsBody reads_body,
    ConnectionDeadlines deadlines = ConnectionDeadlines{}, MemoryBudgets budgets = MemoryBudgets{});

}  // namespace relay
