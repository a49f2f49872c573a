// The `request-transfer` subcommand: asks the relay to record a file transfer.
#include "commands/transfer_command.hpp"

#include <cstdint>
#include <ratio>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/base_url.hpp"
#include "commands/fetch_record.hpp"
#include "commands/shared_options.hpp"
#include "records/relay_records.hpp"
#include "util/output.hpp"

namespace console {

// The clock's own tick is the nanosecond, so its count is taken without any conversion that
// could overflow.
static_assert(std::is_same_v<std::chrono::system_clock::period, std::nano>);

// Built once on first use. --size-bytes fills an unsigned 64-bit field, while the other seven
// options are text.
const OptionList<RequestTransfer>& request_transfer_options() {
  static const OptionList<RequestTransfer> options{
      relay_option(&RequestTransfer::relay),
      session_id_option(&RequestTransfer::session_id),
      participant_id_option(&RequestTransfer::participant_id),
      role_option(&RequestTransfer::role),
      token_option(&RequestTransfer::token),
      bind_option("file_name", &RequestTransfer::file_name),
      bind_option("direction", &RequestTransfer::direction),
      bind_option("size_bytes", &RequestTransfer::size_bytes)};
  return options;
}

std::string transfer_id_at(std::chrono::system_clock::time_point now) {
  // The static_assert above fixes the tick at one nanosecond, so this count is already in
  // nanoseconds since the clock's epoch.
  const auto ticks = now.time_since_epoch().count();
  // A negative count becomes 0, and a non-negative count always fits in an unsigned 64-bit value.
  // For example, 1.5 seconds after the epoch gives 1500000000, which yields "transfer-1500000000".
  const std::uint64_t nanoseconds = ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
  return "transfer-" + std::to_string(nanoseconds);
}

Result<void> request_transfer_at(HttpClient& client, const RequestTransfer& options,
                                 std::chrono::system_clock::time_point now) {
  // Because the time comes in as a parameter, the caller decides the transfer id, and the same
  // `now` always gives the same id.
  const CreateTransferRequest body{transfer_id_at(now), options.participant_id, options.role,
                                   options.token,       options.file_name,      options.direction,
                                   options.size_bytes};
  // The body is serialised straight into the request's json_body, after the URL has been finished.
  HttpRequest request{HttpMethod::kPost, trim_base_url(options.relay), {}};
  request.url.append("/sessions/").append(options.session_id).append("/transfers");
  write_create_transfer_request(request.json_body, body);

  const RequestMessages messages{"relay transfer request failed",
                                 "relay transfer request was rejected",
                                 "relay transfer payload was invalid"};
  Result<std::vector<RelayTransfer>> transfers =
      fetch_record(client, request, messages, &read_relay_transfer_array);
  if (!transfers) return tl::unexpected(std::move(transfers.error()));
  // The relay answers with a list of transfers, and only its length is printed.
  print_line("transfer_count=" + std::to_string(transfers->size()));
  return {};
}

Result<void> run_request_transfer(HttpClient& client, const RequestTransfer& options) {
  // The clock is read exactly once, so the id reflects the moment the command runs.
  return request_transfer_at(client, options, std::chrono::system_clock::now());
}

}  // namespace console
