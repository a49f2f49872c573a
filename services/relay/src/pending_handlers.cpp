// Stand-ins for the session route handlers until they are written: each answers 404
// "route not found", so the relay builds and serves every other route.
#include "replies.hpp"
#include "session_route_handlers.hpp"

namespace relay {

namespace {

void answer_route_not_found(HttpRequest& request) {
  respond_error(request, kStatusNotFound, "route not found");
}

}  // namespace

void handle_list_transfers(HttpRequest& request, SessionStore&, std::string_view) {
  answer_route_not_found(request);
}

void handle_create_transfer(HttpRequest& request, SessionStore&, std::string_view) {
  answer_route_not_found(request);
}

void handle_poll_signals(HttpRequest& request, SessionStore&, std::string_view,
                         std::optional<std::string_view>) {
  answer_route_not_found(request);
}

void handle_post_signal(HttpRequest& request, SessionStore&, std::string_view) {
  answer_route_not_found(request);
}

}  // namespace relay
