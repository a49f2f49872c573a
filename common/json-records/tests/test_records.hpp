// Small records used by the library's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_records/record.hpp"

namespace jsonrec_test {

// Read as "JoinSessionRequest" in object form, or as an array of the three strings in this order.
struct Join {
  std::string participant_id;
  std::string role;
  std::string token;
};

struct Numbers {
  std::uint64_t size = 0;
  std::int32_t amount = 0;
  bool flag = false;
};

// `to` may be absent or null. `payload` holds any JSON value.
struct Signal {
  std::optional<std::string> to;
  jsonrec::Value payload;
};

// Signal with its payload held as compact text.
struct CompactSignal {
  std::optional<std::string> to;
  jsonrec::CompactJson payload;
};

struct Single {
  std::vector<Join> joins;
};

// The pointer argument only selects the overload for the record type and is never used. The
// function-local static builds the spec once, on first call. Field order here sets the array
// form's element order and the order of keys when written.
inline const jsonrec::RecordSpec<Join>& record_spec(const Join*) {
  static const auto spec = jsonrec::make_record<Join>(
      "JoinSessionRequest", jsonrec::field("participant_id", &Join::participant_id),
      jsonrec::field("role", &Join::role), jsonrec::field("token", &Join::token));
  return spec;
}

inline const jsonrec::RecordSpec<Numbers>& record_spec(const Numbers*) {
  static const auto spec = jsonrec::make_record<Numbers>(
      "Numbers", jsonrec::field("size", &Numbers::size), jsonrec::field("amount", &Numbers::amount),
      jsonrec::field("flag", &Numbers::flag));
  return spec;
}

inline const jsonrec::RecordSpec<Signal>& record_spec(const Signal*) {
  static const auto spec = jsonrec::make_record<Signal>(
      "Signal", jsonrec::field("to", &Signal::to), jsonrec::field("payload", &Signal::payload));
  return spec;
}

inline const jsonrec::RecordSpec<CompactSignal>& record_spec(const CompactSignal*) {
  static const auto spec =
      jsonrec::make_record<CompactSignal>("Signal", jsonrec::field("to", &CompactSignal::to),
                                          jsonrec::field("payload", &CompactSignal::payload));
  return spec;
}

inline const jsonrec::RecordSpec<Single>& record_spec(const Single*) {
  static const auto spec =
      jsonrec::make_record<Single>("Single", jsonrec::field("joins", &Single::joins));
  return spec;
}

}  // namespace jsonrec_test
