// The routes that work on the store as a whole: create a session and list them all.
#include "routes/session_routes.hpp"

#include <memory>
#include <string>
#include <utility>

#include "process/timestamp.hpp"
#include "routes/record_replies.hpp"
#include "routes/replies.hpp"
#include "routes/request_body.hpp"
#include "routes/session_list_text.hpp"

namespace relay {

namespace {

RelaySession new_session(CreateSessionRequest body) {
  RelaySession session;
  session.session_id = std::move(body.session_id);
  session.technician_id = std::move(body.technician_id);
  session.device_id = std::move(body.device_id);
  session.customer_id = std::move(body.customer_id);
  session.created_at = current_timestamp();
  return session;
}

}  // namespace

void handle_create_session(HttpRequest& request, SessionStore& store) {
  auto body = read_request_body(request, read_create_session_request);
  if (!body) return respond_error(request, kStatusBadRequest, body.error());
  RelaySession copy;
  {
    auto lock = lock_session_store(store);
    // A repeated creation changes nothing, so it leaves the kept list reply in place.
    const RelaySession* found = lock.find_to_read(body->session_id);
    if (found == nullptr) {
      std::string key = body->session_id;
      found = &lock.sessions().emplace(std::move(key), new_session(std::move(*body))).first->second;
    }
    copy = clone_session(*found);
  }
  respond_session(request, copy);
}

// The reply text is written from the store under the lock, in place of a copy of every session,
// and handed over once the lock is released. The store keeps it until its next change, so every
// list until then sends the same buffer instead of writing the store again.
void handle_list_sessions(HttpRequest& request, SessionStore& store) {
  std::shared_ptr<const std::string> body;
  {
    auto lock = lock_session_store(store);
    body = lock.list_reply();
    if (!body) {
      body = std::make_shared<const std::string>(session_list_text(lock.sessions_to_read()));
      lock.keep_list_reply(body);
    }
  }
  respond_shared_json_text(request, kStatusOk, std::move(body));
}

}  // namespace relay
