// The signal kinds the console writes and reads, and the payloads it builds for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <json_records/value.hpp>

namespace console {

inline constexpr std::string_view kCaptureRequestKind = "capture.request";
inline constexpr std::string_view kMouseMoveKind = "control.mouse_move";
inline constexpr std::string_view kMouseClickKind = "control.mouse_click";
inline constexpr std::string_view kKeyTextKind = "control.key_text";
inline constexpr std::string_view kKeyPressKind = "control.key_press";
inline constexpr std::string_view kCaptureFrameKind = "capture.frame";

// The whole seconds from the Unix epoch to `now` in decimal, the fraction dropped; "0" for a
// time before the epoch.
[[nodiscard]] std::string unix_seconds_text(std::chrono::system_clock::time_point now);

// {"requestedAt": unix_seconds_text(now)}
[[nodiscard]] jsonrec::Value capture_request_payload(std::chrono::system_clock::time_point now);
// {"x": x, "y": y} as JSON integers.
[[nodiscard]] jsonrec::Value mouse_move_payload(std::int32_t x, std::int32_t y);
// {"button": button}, the text unchanged.
[[nodiscard]] jsonrec::Value mouse_click_payload(std::string button);
// {"text": text}, the text unchanged.
[[nodiscard]] jsonrec::Value key_text_payload(std::string text);
// {"key": key}, the text unchanged.
[[nodiscard]] jsonrec::Value key_press_payload(std::string key);

// The frame text a signal carries: `payload`'s "dataBase64" string when `kind` is exactly
// "capture.frame" and `payload` is an object holding that key as a string; otherwise nullptr.
[[nodiscard]] const std::string* capture_frame_data(std::string_view kind,
                                                    const jsonrec::Value& payload);

}  // namespace console
