// A complete HTTP request as the server hands it to the main thread, with its one reply.
#include "server/http_request.hpp"

#include <utility>

namespace relay {

SendWhenDone& SendWhenDone::operator=(SendWhenDone&& other) noexcept {
  if (this != &other) {
    if (send_) send_();
    send_ = std::exchange(other.send_, nullptr);
  }
  return *this;
}

SendWhenDone::~SendWhenDone() {
  if (send_) send_();
}

void send_reply(HttpRequest& request, HttpReply reply) {
  RespondOperation respond = std::move(request.respond);
  request.respond = nullptr;
  if (respond) respond(std::move(reply));
}

}  // namespace relay
