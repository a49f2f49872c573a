// A complete HTTP request as the server hands it to the main thread, with its one reply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Takes the reply for writing. It never blocks on the client: a reply that cannot be written
// (the client has gone away) is dropped, silently.
using RespondOperation = std::function<void(HttpReply)>;

// Sends the reply the respond operation took, once the request is destroyed: after its handler
// has returned, so after any store lock the handler took, as no socket is written under it.
// Moving it moves the duty; the moved-from one sends nothing.
class SendWhenDone {
 public:
  SendWhenDone() = default;
  explicit SendWhenDone(std::function<void()> send) : send_(std::move(send)) {}
  SendWhenDone(SendWhenDone&& other) noexcept : send_(std::exchange(other.send_, nullptr)) {}
  SendWhenDone& operator=(SendWhenDone&& other) noexcept;
  ~SendWhenDone();

 private:
  std::function<void()> send_;
};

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
  // Declared last, so it runs first, before the request's body and lease are freed.
  SendWhenDone send_when_done;
};

// Whether the route of `method` and `target` (exactly as sent) reads a request body. The server
// asks it once a request head is complete: a request whose route reads no body is handed over
// at once and its body dropped as it arrives.
using RequestReadsBody = std::function<bool(std::string_view method, std::string_view target)>;

// Sends `reply` through the request's respond operation and clears it, so a request is answered
// at most once; a request already answered is left alone.
void send_reply(HttpRequest& request, HttpReply reply);

}  // namespace relay
