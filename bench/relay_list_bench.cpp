// How fast the session list is written from stores of different shapes: the text a list of a
// changed store must build before its reply can be sent. Each shape prints its reply size and
// its build speed in GB/s (the median of nine builds). Time is the thread's CPU time, page faults
// included, so that other work on a shared machine moves the figures less than wall time would.
// Build: cmake --build build --target relay_list_bench && build/bench/relay_list_bench
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <json_records/record.hpp>
#include <json_records/value.hpp>

#include "routes/session_list_text.hpp"
#include "sessions/api_records.hpp"
#include "sessions/session_store.hpp"
#include "sessions/signal_stream.hpp"

namespace {

// Parses the JSON once and wraps it in a shared const value; each fill calls this once and hands
// the result to every signal it adds. Bad JSON aborts the run.
relay::SignalPayload payload_of(const std::string& json) {
  auto value = jsonrec::read_json<jsonrec::Value>(json);
  if (!value) std::abort();
  return std::make_shared<const jsonrec::Value>(std::move(*value));
}

// The fixed technician, device and creation time give every session the same short fields, so the
// shapes differ only in what each fill adds.
relay::RelaySession session_named(std::string id) {
  relay::RelaySession session;
  session.session_id = std::move(id);
  session.technician_id = "technician-1";
  session.device_id = "device-1";
  session.created_at = "1700000000";
  return session;
}

// Each signal is stored through relay::append_signal, one call per signal, in order.
void add_signals(relay::RelaySession& session, int count, const std::string& kind,
                 const relay::SignalPayload& payload) {
  for (int i = 0; i < count; ++i) {
    relay::RelaySignal signal;
    signal.from_participant_id = "device-1";
    signal.to_participant_id = "technician-1";
    signal.kind = kind;
    signal.payload = payload;
    signal.created_at = "1700000000";
    relay::append_signal(session, std::move(signal));
  }
}

void fill_full_streams(relay::SessionMap& sessions) {
  // The payload text is 15 + 160 + 25 = 200 bytes, which is the 200 B in the shape's name.
  const auto payload =
      payload_of(R"({"dataBase64":")" + std::string(160, 'Q') + R"(","fileName":"frame.png"})");
  for (int s = 0; s < 1000; ++s) {
    // The map entry is created first and then overwritten with a fresh session before its signals
    // are added.
    relay::RelaySession& session = sessions["session-" + std::to_string(s)];
    session = session_named("session-" + std::to_string(s));
    add_signals(session, 500, "capture.frame", payload);
  }
}

void fill_small_signals(relay::SessionMap& sessions) {
  const auto payload = payload_of(R"({"x":-5,"y":123,"buttons":[1,2],"down":true})");
  for (int s = 0; s < 1000; ++s) {
    relay::RelaySession& session = sessions["session-" + std::to_string(s)];
    session = session_named("session-" + std::to_string(s));
    add_signals(session, 500, "control.mouse_move", payload);
  }
}

void fill_many_small_sessions(relay::SessionMap& sessions) {
  // Ids run from s0 to s299999; with no signals, the reply consists mostly of per-session fields.
  for (int s = 0; s < 300'000; ++s) {
    const std::string id = "s" + std::to_string(s);
    sessions[id] = session_named(id);
  }
}

void fill_long_ids(relay::SessionMap& sessions) {
  for (int s = 0; s < 240; ++s) {
    // Each id is the index, a dash and 250,000 letters, so the 240 ids hold about 60 MB of text.
    std::string id = std::to_string(s) + "-" + std::string(250'000, 'i');
    sessions[id] = session_named(id);
  }
}

void fill_people(relay::SessionMap& sessions) {
  for (int s = 0; s < 2000; ++s) {
    relay::RelaySession& session = sessions["session-" + std::to_string(s)];
    session = session_named("session-" + std::to_string(s));
    session.customer_id = "customer-" + std::to_string(s);
    for (int p = 0; p < 100; ++p) {
      session.participants.push_back(
          {"participant-" + std::to_string(p), "technician", "1700000000", "connected"});
      // The quotes in the file name must be escaped on every one of the 200,000 transfers.
      session.transfers.push_back({"transfer-" + std::to_string(p), "report \"final\".pdf",
                                   "upload", 123456789, "1700000000", "requested"});
    }
  }
}

void fill_escaped_texts(relay::SessionMap& sessions) {
  std::string awkward;
  // Each repetition is 37 bytes: a tab, quotes, a backslash, the control byte 0x01 and a two-byte
  // UTF-8 letter. All of these except the letter need escaping, and 2,000 repetitions give a
  // 74,000-byte id stem.
  for (int i = 0; i < 2000; ++i) awkward += "tab\there \"quoted\" back\\slash \x01 caf\xC3\xA9 ";
  // The parsed text is 4,000 letters followed by a newline and a quote, so writing it back must
  // escape both.
  const auto payload = payload_of("{\"text\":\"" + std::string(4000, 'a') + "\\n\\\"\"}");
  for (int s = 0; s < 200; ++s) {
    const std::string id = awkward + std::to_string(s);
    relay::RelaySession& session = sessions[id];
    session = session_named(id);
    add_signals(session, 100, "chat", payload);
  }
}

double thread_cpu_seconds() {
  timespec now{};
  // Counts only the calling thread's CPU time; work that the list build handed to other threads
  // would not be counted.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double median_seconds(const std::function<void()>& run, int rounds) {
  std::vector<double> seconds;
  for (int i = 0; i < rounds; ++i) {
    const double start = thread_cpu_seconds();
    run();
    seconds.push_back(thread_cpu_seconds() - start);
  }
  // With nine rounds, the median is the fifth-smallest time, so up to four slow rounds are
  // ignored.
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

void measure_shape(const char* shape, void (*fill)(relay::SessionMap&)) {
  relay::SessionStore store;
  // The lock is held for the whole shape: the fill writes through it, and the timed builds read
  // through sessions_to_read.
  auto lock = relay::lock_session_store(store);
  fill(lock.sessions());
  std::size_t bytes = 0;
  const double seconds =
      median_seconds([&] { bytes = relay::session_list_text(lock.sessions_to_read()).size(); }, 9);
  std::printf("%-46s reply %8.1f MB, build %6.2f GB/s\n", shape, bytes / 1e6,
              bytes / seconds / 1e9);
}

}  // namespace

// With an argument, only the shapes whose name holds it are measured.
int main(int argc, char** argv) {
  // An empty filter is found at position 0 of every name, so without an argument all six shapes
  // run.
  const std::string only = argc > 1 ? argv[1] : "";
  const auto measure = [&](const char* shape, void (*fill)(relay::SessionMap&)) {
    if (std::string(shape).find(only) != std::string::npos) measure_shape(shape, fill);
  };
  measure("1,000 sessions x 500 signals x 200 B", fill_full_streams);
  measure("1,000 sessions x 500 small mouse signals", fill_small_signals);
  measure("300,000 sessions without signals", fill_many_small_sessions);
  measure("240 sessions with 250 kB ids", fill_long_ids);
  measure("2,000 sessions x 100 participants+transfers", fill_people);
  measure("200 sessions, escaped ids, 100 x 4 kB signals", fill_escaped_texts);
  return 0;
}
