// The `request-transfer` subcommand: asks the relay to record a file transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/option_binding.hpp"
#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console {

struct RequestTransfer {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string role;
  std::string token;
  std::string file_name;
  std::string direction;
  std::uint64_t size_bytes = 0;
  bool operator==(const RequestTransfer&) const = default;
};

// --relay, --session-id, --participant-id, --role, --token, --file-name, --direction and
// --size-bytes (unsigned 64-bit); each bound to the field of the same name.
[[nodiscard]] const OptionList<RequestTransfer>& request_transfer_options();

// "transfer-{n}" with n the whole nanoseconds from 1970-01-01 00:00:00 UTC to `now`, in decimal;
// 0 for a time before 1970.
[[nodiscard]] std::string transfer_id_at(std::chrono::system_clock::time_point now);

// POSTs the transfer body, with the id made from `now`, to "{relay}/sessions/{session_id}/
// transfers" and prints "transfer_count={n}" with the length of the returned transfer list.
// Errors: "relay transfer request failed", "relay transfer request was rejected" or "relay
// transfer payload was invalid" over the failed step's error; nothing is printed then.
[[nodiscard]] Result<void> request_transfer_at(HttpClient& client, const RequestTransfer& options,
                                               std::chrono::system_clock::time_point now);

// request_transfer_at with one reading of the system clock.
[[nodiscard]] Result<void> run_request_transfer(HttpClient& client, const RequestTransfer& options);

}  // namespace console
