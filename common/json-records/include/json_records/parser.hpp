// The one-pass reader under every record, list and free value. Record code does not use it
// directly: see record.hpp. It stops at the first error and keeps it; every reading function
// returns false from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_records/read_error.hpp"
#include "json_records/value.hpp"

namespace jsonrec {

// What a record reader needs to know of a record beyond its field readers.
struct RecordShape {
  std::string type_text;        // "struct Name"
  std::string array_form_text;  // "struct Name with N elements" ("element" for one field)
  std::vector<std::string> keys;
  std::vector<bool> optional;  // string-or-null fields may be missing in the object form
};

class Parser;
// Reads the value of field `index` into `record`; `context` is the caller's record description.
using FieldReader = bool (*)(Parser&, const void* context, void* record, std::size_t index);

class Parser {
 public:
  // Arrays and objects entered at once; entering one more fails.
  static constexpr int kNestingBudget = 128;

  explicit Parser(std::string_view text) : text_(text) {}

  bool read_string(std::string& out);
  bool read_optional_string(std::optional<std::string>& out);
  bool read_u64(std::uint64_t& out);
  bool read_i32(std::int32_t& out);
  bool read_bool(bool& out);
  bool read_value(Value& out);

  // A list: begin_list, then next_element until it gives false in `more`, then end_list.
  bool begin_list();
  bool next_element(bool& more);
  bool end_list();

  bool read_record(const RecordShape& shape, const void* context, void* record, FieldReader read);

  // Only white space may follow the top value.
  bool finish();

  bool failed() const { return failed_; }
  ReadError error() const;

 private:
  friend struct ParserAccess;
  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  std::string message_;
  std::size_t error_point_ = 0;
  std::string scratch_;
  std::vector<bool> seen_;
};

}  // namespace jsonrec
