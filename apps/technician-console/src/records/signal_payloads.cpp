// The signal kinds the console writes and reads, and the payloads it builds for them.
#include "records/signal_payloads.hpp"

#include <utility>

namespace console {
namespace {

jsonrec::Value single_member(std::string key, jsonrec::Value value) {
  return jsonrec::make_object({{std::move(key), std::move(value)}});
}

// The form a reader gives the same integer: non-negative ones as unsigned.
jsonrec::Value integer_value(std::int32_t n) {
  if (n >= 0) return static_cast<std::uint64_t>(n);
  return static_cast<std::int64_t>(n);
}

}  // namespace

std::string unix_seconds_text(std::chrono::system_clock::time_point now) {
  // duration_cast truncates toward zero, which drops the fraction of a time after the epoch.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (seconds < 0) return "0";
  return std::to_string(seconds);
}

jsonrec::Value capture_request_payload(std::chrono::system_clock::time_point now) {
  return single_member("requestedAt", unix_seconds_text(now));
}

jsonrec::Value mouse_move_payload(std::int32_t x, std::int32_t y) {
  return jsonrec::make_object({{"x", integer_value(x)}, {"y", integer_value(y)}});
}

jsonrec::Value mouse_click_payload(std::string button) {
  return single_member("button", std::move(button));
}

jsonrec::Value key_text_payload(std::string text) { return single_member("text", std::move(text)); }

jsonrec::Value key_press_payload(std::string key) { return single_member("key", std::move(key)); }

const std::string* capture_frame_data(std::string_view kind, const jsonrec::Value& payload) {
  if (kind != kCaptureFrameKind) return nullptr;
  const jsonrec::Value* data = payload.find("dataBase64");
  return data != nullptr ? data->as_string() : nullptr;
}

}  // namespace console
