/*
 * Checks that signal_array_bytes gives the size of the pretty-written array of stored signals when
 * that array sits inside depth arrays, for a deque of signals and for a vector of pointers to
 * them. The expected size comes from writing the surrounding arrays twice, once with the signals
 * and once with an empty array, and taking the difference.
 */
#include "sessions/reply_sizes.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include <json_records/writer.hpp>

namespace relay {
namespace {

// An array of `signals` as the only element of `depth` nested arrays.
std::string signal_array_in_arrays(const std::deque<StoredSignal>& signals, std::size_t depth) {
  std::string out;
  jsonrec::Writer writer(out, jsonrec::Layout::pretty);
  for (std::size_t i = 0; i < depth; ++i) writer.begin_array();
  writer.begin_array();
  for (const StoredSignal& signal : signals) write_stored_signal(writer, signal);
  writer.end_array();
  for (std::size_t i = 0; i < depth; ++i) writer.end_array();
  return out;
}

TEST(ReplySizes, SignalArrayBytesAreTheWrittenArraysAtEveryDepth) {
  // No signals, one broadcast signal, and three signals whose ids, kinds and payloads hold quotes,
  // line breaks and nested brackets.
  const std::vector<std::deque<StoredSignal>> cases = {
      {},
      {StoredSignal(1, {"p1", std::nullopt, "k", "null", "1"})},
      {StoredSignal(1, {"p1", "p2", "k", R"({"a":[1,{"b":[]}],"c":"]\"["})", "1"}),
       StoredSignal(2, {"p\"1", "", "k\n", "[[[{}]]]", "2"}),
       StoredSignal(10, {"p1", std::nullopt, "k", R"("x")", "3"})},
  };
  for (const auto& signals_case : cases) {
    SCOPED_TRACE(std::to_string(signals_case.size()) + " signals");
    for (std::size_t depth = 0; depth <= 5; ++depth) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      // Both texts differ only where the array stands: in the second it is "[]".
      const std::size_t with_signals = signal_array_in_arrays(signals_case, depth).size();
      const std::size_t empty = signal_array_in_arrays({}, depth).size();
      // The empty array still counts its own two bytes, so with_signals - empty + 2 is the full
      // size of the signal array. With no signals the expected size is exactly 2.
      EXPECT_EQ(signal_array_bytes(signals_case, depth), with_signals - empty + 2);
      std::vector<const StoredSignal*> pointers;
      for (const StoredSignal& signal : signals_case) pointers.push_back(&signal);
      // The pointer overload must agree byte for byte with the deque overload.
      EXPECT_EQ(signal_array_bytes(pointers, depth), with_signals - empty + 2);
    }
  }
}

}  // namespace
}  // namespace relay
