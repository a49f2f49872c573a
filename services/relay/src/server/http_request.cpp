// A complete HTTP request as the server hands it to the main thread, with its one reply.
#include "server/http_request.hpp"

#include <utility>

namespace relay {

void send_reply(HttpRequest& request, HttpReply reply) {
  RespondOperation respond = std::move(request.respond);
  request.respond = nullptr;
  if (respond) respond(std::move(reply));
}

}  // namespace relay
