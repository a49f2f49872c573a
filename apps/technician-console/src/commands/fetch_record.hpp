// The one request of a subcommand: send, check the status, read the body, decode the record.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <json_records/read_error.hpp>

#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console {

// The texts a subcommand puts over each failed step of its request.
struct RequestMessages {
  std::string send_failed;      // the client could not send or got no status and headers
  std::string rejected;         // a status from 400 to 599
  std::string payload_invalid;  // the body did not arrive whole or is not the record
};

// Sends `request` through `client` and reads the reply's body with `read`. Errors, each the
// matching message of `messages` over the failed step's error: send_failed over the client's
// error; rejected over the status error (the body is then not looked at); payload_invalid over
// the body's read error, or over "error decoding response body" and the reader's message. Prints
// nothing, so the caller prints only after the record is in hand.
template <class Record>
[[nodiscard]] Result<Record> fetch_record(HttpClient& client, const HttpRequest& request,
                                          const RequestMessages& messages,
                                          jsonrec::ReadResult<Record> (*read)(std::string_view)) {
  Result<HttpReply> reply = client.send(request);
  if (!reply) return tl::unexpected(with_context(std::move(reply.error()), messages.send_failed));
  if (Result<void> status = check_status(*reply); !status) {
    return tl::unexpected(with_context(std::move(status.error()), messages.rejected));
  }
  Result<std::string> body = read_body(std::move(*reply));
  if (!body) {
    return tl::unexpected(with_context(std::move(body.error()), messages.payload_invalid));
  }
  jsonrec::ReadResult<Record> record = read(*body);
  if (!record) {
    return tl::unexpected(
        with_context(body_decode_error(record.error()), messages.payload_invalid));
  }
  return std::move(*record);
}

}  // namespace console
