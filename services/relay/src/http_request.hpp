// A complete HTTP request as the server hands it to the main thread, with its one reply.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace relay {

// What the relay answers: a status and a JSON body. The server adds the one Content-Type header
// and the framing.
struct HttpReply {
  std::uint16_t status = 200;
  std::string body;
};

// Hands the reply back to the connection for writing. It never blocks on the client: a reply
// that cannot be written (the client has gone away) is dropped on the I/O side, silently.
using RespondOperation = std::function<void(HttpReply)>;

struct HttpRequest {
  std::string method;  // as sent, letter case included ("GET", "HEAD", "get")
  std::string target;  // the request target exactly as sent, query included, not decoded
  std::string body;    // the whole body, read before the request was handed over
  RespondOperation respond;
};

// Sends `reply` through the request's respond operation and clears it, so a request is answered
// at most once; a request already answered is left alone.
void send_reply(HttpRequest& request, HttpReply reply);

}  // namespace relay
