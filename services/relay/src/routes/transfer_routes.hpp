// The transfer routes: list a session's file-transfer requests and record a new one.
//
// The router cuts `session_id` from the path (not decoded; possibly empty) and hands it over
// with the request; the view points into request.target. Each handler answers the request
// exactly once.
#pragma once

#include <string_view>

#include "server/http_request.hpp"
#include "sessions/session_store.hpp"

namespace relay {

// GET /sessions/{id}/transfers: 200 with the session's transfers in order of request, or 404
// "session not found".
void handle_list_transfers(HttpRequest& request, SessionStore& store, std::string_view session_id);

// POST /sessions/{id}/transfers: reads CreateTransferRequest (400), looks the session up (404),
// checks the grant (401) and the "file-transfer" capability (401), records the transfer as
// "requested" and answers 200 with the session's transfers.
void handle_create_transfer(HttpRequest& request, SessionStore& store, std::string_view session_id);

}  // namespace relay
