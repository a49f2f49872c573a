// Memory and reply throughput of the relay's session store, driven through its own handlers:
// a full store (1,000 sessions of 500 signals with 200-byte payloads), the session list written
// from it, a poll of 500 small signals and a poll of one 8 MiB capture frame.
// Build: cmake --build build --target relay_store_bench && build/bench/relay_store_bench
// Figures are the process's own resident memory (Linux /proc/self), so run nothing else in it.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "routes/session_routes.hpp"
#include "routes/signal_routes.hpp"
#include "server/http_request.hpp"
#include "sessions/api_records.hpp"
#include "sessions/session_store.hpp"
#include "sessions/signal_stream.hpp"

namespace {

constexpr int kSessions = 1000;
constexpr int kSignalsPerSession = 500;
constexpr std::size_t kPayloadBytes = 200;

// A /proc/self/status figure in bytes ("VmRSS", "VmHWM").
std::size_t status_bytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

// Starts a new peak: VmHWM falls back to the current resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads a signal body and stores it in `session`, as the signal route does.
void append_body(relay::RelaySession& session, const std::string& body) {
  const auto request = relay::read_create_signal_request(body);
  if (!request) std::abort();
  std::optional<std::string_view> to;
  if (request->to_participant_id) to = *request->to_participant_id;
  relay::append_signal(session, {request->from_participant_id, to, request->kind,
                                 request->payload.text, "1700000000"});
}

std::string signal_body(const std::string& kind, const std::string& payload_json) {
  return R"({"from_participant_id":"device-1","to_participant_id":"technician-1","kind":")" + kind +
         R"(","payload":)" + payload_json + R"(,"token":"x.y"})";
}

// Runs `handler` on a GET request and returns the reply body.
template <class Handler>
std::string reply_body(const std::string& target, Handler handler) {
  std::string body;
  relay::HttpRequest request;
  request.method = "GET";
  request.target = target;
  request.respond = [&body](relay::HttpReply reply) {
    body = reply.shared_body ? *reply.shared_body : std::move(reply.body);
  };
  handler(request);
  return body;
}

void fill_full_store(relay::SessionStore& store) {
  // {"dataBase64":"AAA…","fileName":"frame.png"}: 200 bytes of compact JSON.
  const std::string payload =
      R"({"dataBase64":")" + std::string(kPayloadBytes - 40, 'Q') + R"(","fileName":"frame.png"})";
  if (payload.size() != kPayloadBytes) std::abort();
  const std::string body = signal_body("capture.frame", payload);
  auto lock = relay::lock_session_store(store);
  for (int s = 0; s < kSessions; ++s) {
    relay::RelaySession session;
    session.session_id = "session-" + std::to_string(s);
    session.technician_id = "technician-1";
    session.device_id = "device-1";
    session.created_at = "1700000000";
    relay::RelaySession& stored = lock.sessions()[session.session_id] = std::move(session);
    for (int i = 0; i < kSignalsPerSession; ++i) append_body(stored, body);
  }
}

// The list reply against its anchor: copying a text of the same size into a fresh buffer, which
// is the least any reply written into new memory costs on this machine.
void measure_session_list(relay::SessionStore& store) {
  std::vector<double> seconds;
  std::vector<double> copy_seconds;
  std::size_t reply_bytes = 0;
  std::size_t peak_extra = 0;
  for (int round = 0; round < 3; ++round) {
    {
      // Taken to change the store, so that each list is written anew instead of sent again.
      auto lock = relay::lock_session_store(store);
      (void)lock.sessions();
    }
    malloc_trim(0);
    const std::size_t before = status_bytes("VmRSS");
    reset_peak();
    auto start = std::chrono::steady_clock::now();
    const std::string body = reply_body("/sessions", [&](relay::HttpRequest& request) {
      relay::handle_list_sessions(request, store);
    });
    seconds.push_back(seconds_since(start));
    reply_bytes = body.size();
    peak_extra = std::max(peak_extra, status_bytes("VmHWM") - before);
    start = std::chrono::steady_clock::now();
    const std::string copy = body;
    copy_seconds.push_back(seconds_since(start));
    if (copy.size() != body.size()) std::abort();
  }
  std::sort(seconds.begin(), seconds.end());
  std::sort(copy_seconds.begin(), copy_seconds.end());
  std::printf(
      "GET /sessions: reply %.1f MB, %.2f GB/s (median of 3; memcpy into a fresh buffer "
      "%.2f GB/s, ratio %.2f), peak extra %.1f MB = %.2fx the reply\n",
      reply_bytes / 1e6, reply_bytes / seconds[1] / 1e9, reply_bytes / copy_seconds[1] / 1e9,
      copy_seconds[1] / seconds[1], peak_extra / 1e6,
      static_cast<double>(peak_extra) / static_cast<double>(reply_bytes));
}

void measure_poll(const char* name, relay::SessionStore& store, const std::string& kind,
                  const std::string& payload, int signals, int rounds) {
  {
    auto lock = relay::lock_session_store(store);
    relay::RelaySession& session = lock.sessions()[name];
    session.session_id = name;
    const std::string body = signal_body(kind, payload);
    for (int i = 0; i < signals; ++i) append_body(session, body);
  }
  const std::string target = std::string("/sessions/") + name + "/signals";
  std::size_t reply_bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    reply_bytes = reply_body(target, [&](relay::HttpRequest& request) {
                    relay::handle_poll_signals(request, store, name, std::nullopt);
                  }).size();
  }
  const double seconds = seconds_since(start);
  std::printf("poll %-22s reply %9zu bytes, %8.1f MB/s, %8.3f ms/poll\n", name, reply_bytes,
              reply_bytes * static_cast<double>(rounds) / seconds / 1e6, seconds * 1000 / rounds);
}

}  // namespace

int main() {
  relay::SessionStore store;
  malloc_trim(0);
  const std::size_t empty = status_bytes("VmRSS");
  fill_full_store(store);
  malloc_trim(0);
  const std::size_t full = status_bytes("VmRSS");
  const double per_signal =
      static_cast<double>(full - empty) / (static_cast<double>(kSessions) * kSignalsPerSession);
  std::printf(
      "store of %d x %d signals, %zu-byte payloads: %.1f MB, %.1f bytes per signal = %.2fx payload "
      "bytes\n",
      kSessions, kSignalsPerSession, kPayloadBytes, (full - empty) / 1e6, per_signal,
      per_signal / kPayloadBytes);

  measure_session_list(store);

  measure_poll("500-signals", store, "control.mouse_move", R"({"x":-5,"y":123})", 500, 200);
  std::string frame;
  while (frame.size() < 8 * 1024 * 1024) frame += "QUJDREVGR0hJSktMTU5PUA==";
  measure_poll("8MiB-frame", store, "capture.frame",
               R"({"dataBase64":")" + frame + R"(","fileName":"shot.png"})", 1, 20);
  return 0;
}
