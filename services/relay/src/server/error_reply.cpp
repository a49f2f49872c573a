// The relay's reply statuses and its error body.
#include "server/error_reply.hpp"

#include <json_records/value.hpp>
#include <json_records/writer.hpp>

namespace relay {

std::string error_body(std::string_view message, std::string_view timestamp) {
  const jsonrec::Value body = jsonrec::make_object({
      {"error", jsonrec::Value(std::string(message))},
      {"ok", jsonrec::Value(false)},
      {"timestamp", jsonrec::Value(std::string(timestamp))},
  });
  return jsonrec::to_json(body, jsonrec::Layout::pretty);
}

}  // namespace relay
