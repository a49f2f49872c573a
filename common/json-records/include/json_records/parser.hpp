// The one-pass reader under every record, list and free value. Record code does not use it
// directly: see record.hpp. It stops at the first error and keeps it; every reading function
// returns false from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

namespace detail {
struct Number;
}  // namespace detail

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
  // Reads a free value as read_value does, with the same errors, and appends its compact written
  // text (to_json(value, Layout::compact)) to `out` instead of building it.
  bool read_compact_value(std::string& out);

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
  // Errors. The point is a byte offset: "at" a character means just after it.
  bool fail(std::string message, std::size_t point);
  bool fail_at_char(std::string message) { return fail(std::move(message), pos_ + 1); }
  bool fail_at_end(std::string message) { return fail(std::move(message), text_.size()); }
  bool fail_type(const std::string& found, std::string_view expected, std::size_t point);
  bool mismatch(std::string_view expected);  // reads the offending value, then fails

  // Most tokens have no white space before them: that case costs one comparison here.
  void skip_white_space() {
    if (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ') return;
    skip_white_space_run();
  }
  void skip_white_space_run();
  void skip_blanks();  // skip_white_space_run without its compact text bookkeeping
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
  // One more nesting level, at a '[' or '{'.
  bool enter() {
    if (depth_ + 1 >= kNestingBudget) return fail_at_char("recursion limit exceeded");
    ++depth_;
    ++pos_;
    return true;
  }
  // True, past a ',', when a value follows it at once: the common case of next_list_item.
  bool comma_then_value() {
    if (pos_ + 1 >= text_.size() || text_[pos_] != ',') return false;
    const auto next = static_cast<unsigned char>(text_[pos_ + 1]);
    if (next <= ' ' || next == ']') return false;
    ++pos_;
    return true;
  }
  // True, past a ',', when a key follows it at once: the common case of next_member.
  bool comma_then_key() {
    if (pos_ + 1 >= text_.size() || text_[pos_] != ',' || text_[pos_ + 1] != '"') return false;
    ++pos_;
    return true;
  }
  void leave() { --depth_; }

  bool parse_ident(std::string_view word);
  // How a string lands in `out`: its decoded bytes, or its compact written form (quotes and the
  // writer's escapes included). Both read and check it alike.
  enum class StringForm { decoded, written };
  // At the opening quote; escapes decoded or re-made, UTF-8 checked.
  bool parse_string(std::string& out, StringForm form = StringForm::decoded);
  bool skip_string();                   // at the opening quote; no surrogate or UTF-8 checks
  bool parse_escape(std::string* out);  // after the backslash; out == nullptr: skipping
  bool parse_written_escape(std::string& out);  // after the backslash; appends the written form
  // After "\u": the code unit, joined with the trailing surrogate escape a leading one needs.
  bool parse_unicode_escape(std::string* out);
  bool parse_hex4(std::uint16_t& out);
  bool parse_number(detail::Number& out);
  bool skip_value();  // an undeclared key's value: well-formed, nesting not limited
  // At a member's start (first: right after the '{'): more is false at the closing '}', left
  // unread; true with the position at the key's opening quote.
  bool next_member(bool first, bool& more);
  // The same for a list: more is false at the closing ']', left unread.
  bool next_list_item(bool first, bool& more);
  bool expect_colon();
  bool read_array_value(Value& out);
  // Reading to compact text (compact_ set): the text read is copied to it in runs, each up to
  // where the text first differs from its compact written form, which is then written instead.
  void copy_to_compact(std::size_t until) {
    compact_->append(text_.data() + copied_until_, until - copied_until_);
    copied_until_ = until;
  }
  // Where the text at `at` (not yet copied) will stand in the compact text.
  std::size_t compact_offset(std::size_t at) const { return compact_->size() + at - copied_until_; }
  bool compact_value();
  // Where a string's written form stands: in the text read (it was written so already), or in
  // the compact text; its opening quote, as an offset, since the compact text may move.
  struct WrittenPlace {
    bool in_compact = false;
    std::size_t offset = 0;
    std::size_t length = 0;  // of the contents, between the quotes
    bool plain = true;       // no escape in it: its bytes are the bytes it stands for
  };
  const char* written_at(WrittenPlace place) const {
    return (place.in_compact ? compact_->data() : text_.data()) + place.offset;
  }
  bool compact_string(WrittenPlace& place);  // at the opening quote
  // Negative, zero or positive as key a sorts before, with or after key b.
  int compare_keys(const WrittenPlace& a, const WrittenPlace& b) const;
  bool compact_number();
  bool compact_array();
  bool compact_object();
  bool read_object_value(Value& out);
  bool read_object_record(const RecordShape& shape, const void* context, void* record,
                          FieldReader read);
  bool read_array_record(const RecordShape& shape, const void* context, void* record,
                         FieldReader read);
  bool end_array_record();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  std::string message_;
  std::size_t error_point_ = 0;
  std::string key_;
  std::string escaped_;  // one escape's bytes, between decoding and writing
  std::string* compact_ = nullptr;
  std::size_t copied_until_ = 0;
  std::vector<bool> list_first_;  // per open list: no element read yet
  // Elements and members of the free-value arrays and objects being read, innermost last.
  std::vector<Value> element_stack_;
  std::vector<std::pair<std::string, Value>> member_stack_;
};

}  // namespace jsonrec
