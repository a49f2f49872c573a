// The 200 replies that carry the relay's records.
#pragma once

#include <deque>
#include <vector>

#include "api_records.hpp"
#include "http_request.hpp"

namespace relay {

// Each answers `request` with status 200 and the value in the pretty layout.
void respond_session(HttpRequest& request, const RelaySession& session);
void respond_transfer_list(HttpRequest& request, const std::vector<RelayTransfer>& transfers);
void respond_signal_list(HttpRequest& request, const std::deque<RelaySignal>& signals);

}  // namespace relay
