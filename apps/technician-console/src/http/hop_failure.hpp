// The reasons the libcurl client gives for a request that failed on the way.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

inline constexpr std::string_view kTimedOut = "operation timed out";
inline constexpr std::string_view kHeadTooLarge = "reply head is too large";

// What is known of one failed hop of a request.
struct HopFailure {
  CURLcode code = CURLE_OK;
  const char* detail = "";       // the library's text for this transfer; empty when it gave none
  std::string_view proxy;        // of the hop; empty for a direct one
  bool timed_out = false;        // the head or body limit passed
  bool out_of_memory = false;    // an allocation of the client's own failed
  std::uint64_t head_bytes = 0;  // what arrived for the head: lines, or the connection's count
};

// The reasons for a failed transfer: the library's detail (which already names the kind of
// failure) or, without one, its text for the code; and for a failed connect the operating
// system's error, which the detail leaves out (the recorded system error survives from earlier
// transfers, so it is only trusted where this transfer must have set it). The detail quotes a
// proxy URL as given, so its password is hidden.
[[nodiscard]] std::vector<std::string> failure_reasons(CURL* handle, CURLcode code,
                                                       const char* detail, std::string_view proxy);

// Why a hop failed before its final head was in: "operation timed out"; "out of memory" when an
// allocation of the client's own failed; "reply head is too large" when more arrived than the
// library takes in one head line and it gave no text of its own (such a line fails like an
// allocation, and the bytes tell the two apart, so that a real lack of memory in the library
// still reads as one); otherwise failure_reasons.
[[nodiscard]] std::vector<std::string> send_failure_reasons(CURL* handle,
                                                            const HopFailure& failure);

}  // namespace console
