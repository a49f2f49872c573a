// The JSON record library side by side with RapidJSON and nlohmann on the same documents: a
// number-heavy document read and written, an object-heavy one of numbers written and read to
// compact text, a 500-signal poll reply read into a free value, and payload shapes (many empty
// arrays, deep nesting, one wide object) read to compact text, as the relay stores a payload.
// Reading to compact text is set against the anchors' full parse into their trees.
// Build: cmake --build build --target json_compare_bench && build/bench/json_compare_bench
//
// Standard output holds one line per row, tab-separated, for scripts:
//   <row>\t<ours/rapidjson>\t<ours/nlohmann>
// each ratio being our throughput over the anchor's (higher is better), two decimals. Times and
// sizes go to standard error.
//
// RapidJSON reads numbers with kParseFullPrecisionFlag: like ours, it then gives the nearest
// double for every number. Its default, faster mode can be off by a few units in the last place;
// its ratio is shown on standard error for reference.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_records/compact_json.hpp"
#include "json_records/record.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A fixed-seed generator, so every run measures the same documents.
struct SplitMix {
  std::uint64_t state = 0x243F6A8885A308D3ULL;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// Coordinates with full-precision digits, short decimals, counters and a few numbers far from
// one: the mix of a telemetry or map document.
std::string numbers_document() {
  SplitMix rng;
  jsonrec::Array points, readings, counters, scales;
  for (int i = 0; i < 20000; ++i) {
    jsonrec::Array point;
    point.emplace_back(rng.unit() * 360.0 - 180.0);
    point.emplace_back(rng.unit() * 180.0 - 90.0);
    points.emplace_back(std::move(point));
  }
  for (int i = 0; i < 10000; ++i) {
    readings.emplace_back(static_cast<double>(rng.next() % 100000) / 100.0);
  }
  for (int i = 0; i < 10000; ++i) {
    const std::uint64_t n = rng.next() % 10000000;
    if (i % 3 == 0) {
      counters.emplace_back(-static_cast<std::int64_t>(n));
    } else {
      counters.emplace_back(n);
    }
  }
  for (int i = 0; i < 5000; ++i) {
    const int exponent = static_cast<int>(rng.next() % 60) - 30;
    scales.emplace_back((rng.unit() + 0.5) * std::pow(10.0, exponent));
  }
  jsonrec::Object document;
  document.emplace_back("counters", std::move(counters));
  document.emplace_back("points", std::move(points));
  document.emplace_back("readings", std::move(readings));
  document.emplace_back("scales", std::move(scales));
  return jsonrec::to_json(jsonrec::Value(std::move(document)), jsonrec::Layout::compact);
}

// 40,000 points of six numeric fields each: short binary fractions, large integers and counters,
// keys in the order a program would write them (not sorted).
std::string object_numbers_document() {
  SplitMix rng;
  jsonrec::Array points;
  for (int i = 0; i < 40000; ++i) {
    jsonrec::Object point;
    point.emplace_back("x", static_cast<double>(rng.next() % 100000) / 64.0 - 700.0);
    point.emplace_back("y", static_cast<double>(rng.next() % 100000) / 16.0);
    point.emplace_back("weight", static_cast<double>(rng.next() % 1000) / 8.0 + 0.125);
    point.emplace_back("id", std::uint64_t{1} << 62 | rng.next() >> 2);
    point.emplace_back("seen", rng.next() % 100000);
    point.emplace_back("hops", static_cast<std::uint64_t>(i % 17));
    points.emplace_back(jsonrec::make_object(std::move(point)));
  }
  return jsonrec::to_json(jsonrec::Value(std::move(points)), jsonrec::Layout::compact);
}

// Payload shapes that cost a tree the most: a megabyte of empty arrays, arrays and objects
// nested 100 deep again and again, and one object of 50,000 members in no particular order.
std::string empty_arrays_document() {
  std::string out = "[";
  for (int i = 0; i < 350000; ++i) out += i == 0 ? "[]" : ",[]";
  return out + "]";
}

std::string deep_document() {
  std::string out = "[";
  for (int i = 0; i < 2000; ++i) {
    if (i > 0) out += ',';
    for (int d = 0; d < 50; ++d) out += "{\"a\":[";
    out += "1";
    for (int d = 0; d < 50; ++d) out += "]}";
  }
  return out + "]";
}

std::string wide_document() {
  SplitMix rng;
  std::string out = "{";
  for (int i = 0; i < 50000; ++i) {
    if (i > 0) out += ',';
    out += "\"member-" + std::to_string(rng.next() % 1000000) + "\":" + std::to_string(i);
  }
  return out + "}";
}

// The relay's signal record and poll reply, keys in the order the relay writes them.
struct PolledSignal {
  std::string signal_id;
  std::uint64_t sequence = 0;
  std::string from_participant_id;
  std::optional<std::string> to_participant_id;
  std::string kind;
  jsonrec::Value payload;
  std::string created_at;
};

struct PollReply {
  std::vector<PolledSignal> signals;
  std::uint64_t next_sequence = 0;
};

const jsonrec::RecordSpec<PolledSignal>& record_spec(const PolledSignal*) {
  using R = PolledSignal;
  static const auto spec = jsonrec::make_record<R>(
      "RelaySignal", jsonrec::field("signal_id", &R::signal_id),
      jsonrec::field("sequence", &R::sequence),
      jsonrec::field("from_participant_id", &R::from_participant_id),
      jsonrec::field("to_participant_id", &R::to_participant_id), jsonrec::field("kind", &R::kind),
      jsonrec::field("payload", &R::payload), jsonrec::field("created_at", &R::created_at));
  return spec;
}

const jsonrec::RecordSpec<PollReply>& record_spec(const PollReply*) {
  static const auto spec = jsonrec::make_record<PollReply>(
      "SignalPollResponse", jsonrec::field("signals", &PollReply::signals),
      jsonrec::field("next_sequence", &PollReply::next_sequence));
  return spec;
}

// A poll reply as the relay writes it: 500 signals of the control and capture kinds, pretty.
std::string poll_reply_document() {
  SplitMix rng;
  const char* kinds[] = {"control.mouse_move", "control.mouse_click", "control.key_text",
                         "capture.request"};
  PollReply reply;
  for (std::uint64_t sequence = 1; sequence <= 500; ++sequence) {
    const std::size_t kind = rng.next() % 4;
    const std::string time = std::to_string(1700000000 + sequence);
    jsonrec::Object payload;
    switch (kind) {
      case 0:
        payload.emplace_back("x", rng.next() % 1920);
        payload.emplace_back("y", rng.next() % 1080);
        break;
      case 1:
        payload.emplace_back("button", "left");
        payload.emplace_back("x", rng.next() % 1920);
        payload.emplace_back("y", rng.next() % 1080);
        break;
      case 2:
        payload.emplace_back("text", "hello \"world\"\n");
        break;
      default:
        payload.emplace_back("requestedAt", time);
    }
    PolledSignal signal;
    signal.signal_id = "signal-" + std::to_string(sequence);
    signal.sequence = sequence;
    signal.from_participant_id = "technician-7f3a";
    if (sequence % 5 != 0) signal.to_participant_id = "device-19c2";
    signal.kind = kinds[kind];
    signal.payload = jsonrec::Value(std::move(payload));
    signal.created_at = time;
    reply.signals.push_back(std::move(signal));
  }
  reply.next_sequence = 501;
  return jsonrec::to_json_text(reply, jsonrec::Layout::pretty);
}

volatile std::size_t sink = 0;  // keeps the measured work from being optimised away

// The best time of one call of `work`, over batches that each run for about 40 ms.
template <class F>
double best_seconds(F&& work) {
  int rounds = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) work();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    if (elapsed.count() > 0.04) break;
    rounds *= 2;
  }
  double best = 1e30;
  for (int batch = 0; batch < 7; ++batch) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) work();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    best = std::min(best, elapsed.count() / rounds);
  }
  return best;
}

struct Row {
  const char* name;
  double ours, rapidjson, nlohmann;  // seconds per document
};

void report(const Row& row, std::size_t bytes) {
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::fprintf(stderr,
               "%-22s %7.1f KiB  ours %7.1f MiB/s  rapidjson %7.1f MiB/s  nlohmann %7.1f MiB/s\n",
               row.name, static_cast<double>(bytes) / 1024.0, mib / row.ours, mib / row.rapidjson,
               mib / row.nlohmann);
  std::printf("%s\t%.2f\t%.2f\n", row.name, row.rapidjson / row.ours, row.nlohmann / row.ours);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "json_compare_bench: %s\n", what);
  std::exit(1);
}

// Our reading of `text` into compact text against each anchor's parse into its tree.
void report_compact_read(const char* name, const std::string& text) {
  const auto ours = jsonrec::read_json<jsonrec::CompactJson>(text);
  const auto tree = jsonrec::read_json<jsonrec::Value>(text);
  if (!ours || !tree || ours->text != jsonrec::to_json(*tree, jsonrec::Layout::compact)) {
    fail("a document does not read to the tree writer's compact text");
  }
  Row row{name, 0, 0, 0};
  row.ours = best_seconds(
      [&] { sink = sink + jsonrec::read_json<jsonrec::CompactJson>(text)->text.size(); });
  row.rapidjson = best_seconds([&] {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    sink = sink + d.IsObject();
  });
  row.nlohmann = best_seconds([&] { sink = sink + nlohmann::json::parse(text).size(); });
  report(row, text.size());
}

// Writing a document read by each library into its own tree, to compact text.
void report_write(const char* name, const std::string& text) {
  const auto ours = jsonrec::read_json<jsonrec::Value>(text);
  rapidjson::Document rapid;
  rapid.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  const nlohmann::json nlohmann_tree = nlohmann::json::parse(text);
  if (!ours || rapid.HasParseError()) fail("a document to write does not read");
  Row row{name, 0, 0, 0};
  row.ours =
      best_seconds([&] { sink = sink + jsonrec::to_json(*ours, jsonrec::Layout::compact).size(); });
  row.rapidjson = best_seconds([&] {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    rapid.Accept(writer);
    sink = sink + buffer.GetSize();
  });
  row.nlohmann = best_seconds([&] { sink = sink + nlohmann_tree.dump().size(); });
  report(row, text.size());
}

}  // namespace

int main() {
  const std::string numbers = numbers_document();
  const std::string poll = poll_reply_document();

  auto ours_numbers = jsonrec::read_json<jsonrec::Value>(numbers);
  rapidjson::Document rapid_numbers;
  rapid_numbers.Parse<rapidjson::kParseFullPrecisionFlag>(numbers.data(), numbers.size());
  const nlohmann::json nlohmann_numbers = nlohmann::json::parse(numbers);
  if (!ours_numbers || rapid_numbers.HasParseError()) fail("the numbers document does not read");

  Row parse{"json numbers parse", 0, 0, 0};
  parse.ours =
      best_seconds([&] { sink = sink + jsonrec::read_json<jsonrec::Value>(numbers).has_value(); });
  parse.rapidjson = best_seconds([&] {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseFullPrecisionFlag>(numbers.data(), numbers.size());
    sink = sink + d.MemberCount();
  });
  parse.nlohmann = best_seconds([&] { sink = sink + nlohmann::json::parse(numbers).size(); });
  const double rapid_default = best_seconds([&] {
    rapidjson::Document d;
    d.Parse(numbers.data(), numbers.size());
    sink = sink + d.MemberCount();
  });

  Row write{"json numbers write", 0, 0, 0};
  write.ours = best_seconds(
      [&] { sink = sink + jsonrec::to_json(*ours_numbers, jsonrec::Layout::compact).size(); });
  write.rapidjson = best_seconds([&] {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    rapid_numbers.Accept(writer);
    sink = sink + buffer.GetSize();
  });
  write.nlohmann = best_seconds([&] { sink = sink + nlohmann_numbers.dump().size(); });

  if (!jsonrec::read_json<jsonrec::Value>(poll)) fail("the poll reply does not read");
  Row free_value{"json free value read", 0, 0, 0};
  free_value.ours =
      best_seconds([&] { sink = sink + jsonrec::read_json<jsonrec::Value>(poll).has_value(); });
  free_value.rapidjson = best_seconds([&] {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseFullPrecisionFlag>(poll.data(), poll.size());
    sink = sink + d.MemberCount();
  });
  free_value.nlohmann = best_seconds([&] { sink = sink + nlohmann::json::parse(poll).size(); });

  report(parse, numbers.size());
  std::fprintf(stderr, "  (ours / rapidjson with its default, not always nearest, numbers: %.2f)\n",
               rapid_default / parse.ours);
  report(write, numbers.size());
  report(free_value, poll.size());

  const std::string object_numbers = object_numbers_document();
  report_write("json object numbers write", object_numbers);
  report_compact_read("json object numbers to compact", object_numbers);
  report_compact_read("json empty arrays to compact", empty_arrays_document());
  report_compact_read("json deep nesting to compact", deep_document());
  const std::string wide = wide_document();
  report_compact_read("json wide object to compact", wide);
  // The same members already in key order: what ordering them costs, apart from reading them.
  report_compact_read("json wide sorted object to compact",
                      jsonrec::read_json<jsonrec::CompactJson>(wide)->text);
  return 0;
}
