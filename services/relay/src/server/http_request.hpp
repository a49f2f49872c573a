// A complete HTTP request as the server hands it to the main thread, with its one reply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/body_lease.hpp"

namespace relay {

// What the relay answers: a status and a JSON body. The server adds the one Content-Type header
// and the framing.
struct HttpReply {
  std::uint16_t status = 200;
  std::string body;
  // When set, the body instead of `body` (which is then empty): one immutable buffer that any
  // number of replies may send at once, such as the session list of an unchanged store.
  std::shared_ptr<const std::string> shared_body = nullptr;
};

// Hands the reply back to the connection for writing. It never blocks on the client: a reply
// that cannot be written (the client has gone away) is dropped on the I/O side, silently.
using RespondOperation = std::function<void(HttpReply)>;

struct HttpRequest {
  std::string method;  // as sent, letter case included ("GET", "HEAD", "get")
  std::string target;  // the request target exactly as sent, query included, not decoded
  // The whole body, read before the request was handed over; empty for the routes that read
  // none (whatever the client sent is dropped on the I/O side).
  std::string body;
  // The reader's error text when the body could not be read whole (a bad chunk, a body cut
  // short); `body` then holds nothing useful and the connection closes after the reply.
  std::optional<std::string> body_error;
  // The body's share of the server's body budget, given back when the request is destroyed.
  BodyLease body_lease;
  RespondOperation respond;
};

// Whether the route of `method` and `target` (exactly as sent) reads a request body. The server
// asks it once a request head is complete: a request whose route reads no body is handed over
// at once and its body dropped as it arrives.
using RequestReadsBody = std::function<bool(std::string_view method, std::string_view target)>;

// Sends `reply` through the request's respond operation and clears it, so a request is answered
// at most once; a request already answered is left alone.
void send_reply(HttpRequest& request, HttpReply reply);

}  // namespace relay
