// Throughput of the JSON record library on the relay's heaviest bodies: a signal whose payload
// carries a multi-megabyte capture frame, and a poll reply of 500 small signals.
// Build: cmake --build build --target json_records_bench && build/bench/json_records_bench
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "json_records/record.hpp"

namespace {

// Mirrors a signal request body; the payload is kept as a generic JSON value, so any object shape,
// such as a multi-megabyte frame, can ride in it.
struct SignalBody {
  std::string from_participant_id;
  std::optional<std::string> to_participant_id;
  std::string kind;
  jsonrec::Value payload;
  std::string token;
};

// Builds the field map once, on the first call, in a function-local static, and returns that same
// spec on every later call; each JSON key is the member's own name, and to_participant_id is the
// one optional field.
const jsonrec::RecordSpec<SignalBody>& record_spec(const SignalBody*) {
  static const auto spec = jsonrec::make_record<SignalBody>(
      "CreateSignalRequest",
      jsonrec::field("from_participant_id", &SignalBody::from_participant_id),
      jsonrec::field("to_participant_id", &SignalBody::to_participant_id),
      jsonrec::field("kind", &SignalBody::kind), jsonrec::field("payload", &SignalBody::payload),
      jsonrec::field("token", &SignalBody::token));
  return spec;
}

template <class F>
void measure(const char* name, std::size_t bytes, int rounds, F&& work) {
  // All rounds are timed together on the steady clock, so the printed rates are averages over the
  // whole run.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Example: 8 MiB read 20 times is 160 MiB; if that takes 2 s, the line shows 80.0 MiB/s and
  // 100.000 ms/round.
  const double mib = static_cast<double>(bytes) * rounds / (1024.0 * 1024.0);
  std::printf("%-28s %8.1f MiB/s  %8.3f ms/round\n", name, mib / elapsed.count(),
              elapsed.count() * 1000.0 / rounds);
}

}  // namespace

int main() {
  std::string frame;
  // Appends the 24-character piece until the text reaches 8 MiB: 349,526 pieces, or 8,388,624
  // characters.
  for (std::size_t i = 0; frame.size() < 8 * 1024 * 1024; ++i) frame += "QUJDREVGR0hJSktMTU5PUA==";
  const std::string body =
      R"({"from_participant_id":"device-1","to_participant_id":"tech-1",)"
      R"("kind":"capture.frame","payload":{"fileName":"shot.png","dataBase64":")" +
      frame + R"("},"token":"x.y"})";
  measure("read 8 MiB frame signal", body.size(), 20, [&] {
    auto signal = jsonrec::read_json<SignalBody>(body);
    if (!signal) std::abort();
  });
  // Parsed once, outside the timing, so the write rounds measure only the serialising of the
  // payload.
  auto signal = jsonrec::read_json<SignalBody>(body);
  measure("write 8 MiB frame (pretty)", body.size(), 20, [&] {
    std::string out = jsonrec::to_json(signal->payload, jsonrec::Layout::pretty);
    // The size check keeps the output in use and catches a pretty form that has lost the frame
    // text.
    if (out.size() < frame.size()) std::abort();
  });

  std::vector<SignalBody> poll(500);
  for (std::size_t i = 0; i < poll.size(); ++i) {
    // x is a signed integer and y an unsigned one, so both number kinds are read and written;
    // to_participant_id is left empty.
    poll[i] = {"tech-1", std::nullopt, "control.mouse_move",
               jsonrec::Value(jsonrec::make_object({{"x", jsonrec::Value(std::int64_t{-5})},
                                                    {"y", jsonrec::Value(std::uint64_t{i})}})),
               "token"};
  }
  // Built once; the read rounds parse this exact text, and the write rounds must reproduce its
  // length.
  const std::string poll_text = jsonrec::to_json_text(poll, jsonrec::Layout::pretty);
  measure("read 500-signal list", poll_text.size(), 200, [&] {
    auto list = jsonrec::read_json<std::vector<SignalBody>>(poll_text);
    if (!list || list->size() != 500) std::abort();
  });
  measure("write 500-signal list", poll_text.size(), 200, [&] {
    std::string out = jsonrec::to_json_text(poll, jsonrec::Layout::pretty);
    if (out.size() != poll_text.size()) std::abort();
  });
  return 0;
}
