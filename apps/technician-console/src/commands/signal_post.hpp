// Posting one signal, shared by `send-signal` and the control subcommands.
#pragma once

#include <string>
#include <string_view>

#include "commands/fetch_record.hpp"
#include "http/http_client.hpp"
#include "records/relay_records.hpp"
#include "util/error.hpp"

namespace console {

// What both the generic and the control signal posts say of a reply they cannot read.
inline constexpr std::string_view kSignalResponseInvalid = "relay signal response was invalid";

// "{relay}/sessions/{session_id}/signals" with the relay base's trailing '/' removed; the
// session id goes in unchanged.
[[nodiscard]] std::string signals_url(std::string_view relay, std::string_view session_id);

// The body's compact JSON text.
[[nodiscard]] std::string signal_body_text(const CreateSignalRequest& request);

// Posts `request` to the session's signals route and prints "signal_count={n}" with the length
// of the signal list the relay answers with. Errors: the matching text of `messages` over the
// failed step of the request (nothing is printed then).
[[nodiscard]] Result<void> post_signal(HttpClient& client, std::string_view relay,
                                       std::string_view session_id,
                                       const CreateSignalRequest& request,
                                       const RequestMessages& messages);

}  // namespace console
