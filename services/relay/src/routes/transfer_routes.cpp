// The transfer routes: list a session's file-transfer requests and record a new one. A transfer
// is only recorded; no file content passes through the relay.
#include "routes/transfer_routes.hpp"

#include <utility>
#include <vector>

#include "grants/grant_token.hpp"
#include "process/timestamp.hpp"
#include "routes/record_replies.hpp"
#include "routes/replies.hpp"
#include "routes/request_body.hpp"
#include "sessions/api_records.hpp"

namespace relay {

namespace {

RelayTransfer new_transfer(CreateTransferRequest body) {
  RelayTransfer transfer;
  transfer.transfer_id = std::move(body.transfer_id);
  transfer.file_name = std::move(body.file_name);
  transfer.direction = std::move(body.direction);
  transfer.size_bytes = body.size_bytes;
  transfer.requested_at = current_timestamp();
  transfer.status = "requested";
  return transfer;
}

}  // namespace

void handle_list_transfers(HttpRequest& request, SessionStore& store, std::string_view session_id) {
  std::vector<RelayTransfer> transfers;
  {
    auto lock = lock_session_store(store);
    const RelaySession* session = lock.find_to_read(session_id);
    if (!session) return respond_error(request, kStatusNotFound, kSessionNotFound);
    transfers = session->transfers;
  }
  respond_transfer_list(request, transfers);
}

// The session is looked up before the grant is checked, so an unknown session answers 404
// whatever the token; the grant check runs under the lock.
void handle_create_transfer(HttpRequest& request, SessionStore& store,
                            std::string_view session_id) {
  auto body = read_request_body(request, read_create_transfer_request);
  if (!body) return respond_error(request, kStatusBadRequest, body.error());
  std::vector<RelayTransfer> transfers;
  {
    auto lock = lock_session_store(store);
    const RelaySession* session = lock.find_to_read(session_id);
    if (!session) return respond_error(request, kStatusNotFound, kSessionNotFound);
    const auto claims = verify_grant(body->token, session_id, body->participant_id, body->role);
    if (!claims) return respond_error(request, kStatusUnauthorized, claims.error());
    const auto allowed = require_capability(claims->capabilities, "file-transfer");
    if (!allowed) return respond_error(request, kStatusUnauthorized, allowed.error());
    RelaySession& changed = lock.change(*session);
    changed.transfers.push_back(new_transfer(std::move(*body)));
    transfers = changed.transfers;
  }
  respond_transfer_list(request, transfers);
}

}  // namespace relay
