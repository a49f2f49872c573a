// The 200 replies that carry the relay's records.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "server/http_request.hpp"
#include "sessions/api_records.hpp"

namespace relay {

// Each answers `request` with status 200 and the value in the pretty layout.
void respond_session(HttpRequest& request, const RelaySession& session);
void respond_transfer_list(HttpRequest& request, const std::vector<RelayTransfer>& transfers);
void respond_signal_list(HttpRequest& request, const std::deque<StoredSignal>& signals);

// The pretty text of a SignalPollResponse holding `signals`, in that order, and
// `next_sequence`. Written straight from the stream, so callers hold the store lock.
std::string signal_poll_text(const std::vector<const StoredSignal*>& signals,
                             std::uint64_t next_sequence);

}  // namespace relay
