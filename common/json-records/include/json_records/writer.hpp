// Appends JSON text to a string, compact or in the relay's pretty layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json_records/value.hpp"

namespace jsonrec {

enum class Layout {
  compact,  // no white space between tokens
  pretty,   // one member or element a line, two blanks of indent a level, "key": value
};

// Callers write a well-formed sequence: inside an object, key() before every value.
class Writer {
 public:
  Writer(std::string& out, Layout layout) : out_(out), layout_(layout) {}

  void begin_object();
  void key(std::string_view key);
  void end_object();
  void begin_array();
  void end_array();

  void string(std::string_view text);
  void u64(std::uint64_t n);
  void i64(std::int64_t n);
  void boolean(bool b);
  void null();
  void number(double d);  // floating-point writing form; non-finite as null
  void value(const Value& v);
  // Writes `json`, one value in the compact layout as to_json writes it, in this writer's layout.
  void compact_value(std::string_view json);

  Layout layout() const { return layout_; }

  // Writes one value whose text the caller lays out itself: the separator and line break due
  // before it are written here, then `append(out, depth)` must append exactly one JSON value in
  // this writer's layout, `depth` being the number of arrays and objects open around it.
  template <class Append>
  void laid_out_value(Append&& append) {
    before_value();
    append(out_, counts_.size());
  }

 private:
  void before_value();
  // In the compact layout: the bookkeeping of before_value, its ',' (if due) written at `out`;
  // returns the end.
  char* compact_separator(char* out);
  // A number's text goes out in one piece with the separator before it: in the compact layout
  // the separator is written at `buffer` and the number follows it; otherwise before_value()
  // writes it and the number starts at `buffer`.
  char* separated(char* buffer) {
    if (layout_ == Layout::compact) return compact_separator(buffer);
    before_value();
    return buffer;
  }
  void open(char bracket);
  void close(char bracket);
  void new_line(std::size_t level);

  std::string& out_;
  Layout layout_;
  std::vector<std::size_t> counts_;  // members or elements written so far, per open container
  bool after_key_ = false;
};

// The floating-point writing form: shortest round-trip digits, plain notation with at least one
// digit after the point when the decimal exponent lies in -5..15, otherwise 1e-6 / 1.5e+16.
std::string format_double(double d);

// Room for any finite double in that form: a sign, 17 digits, a point and five zeros before
// them at most, or a point, 'e', a sign and three exponent digits.
inline constexpr std::size_t kMaxDoubleChars = 32;

// Writes finite `d` in the floating-point writing form at `out`, which has kMaxDoubleChars bytes
// of room; returns the end of what was written.
char* write_double(char* out, double d);

// Appends `text` as a JSON string with the system's escapes (\" \\ \b \t \n \f \r, \u00xx for
// other bytes below 0x20, every other byte as it is).
void append_quoted(std::string& out, std::string_view text);

// Appends the bytes of `text` as append_quoted writes them, without the quotation marks.
void append_escaped(std::string& out, std::string_view text);

// Compact or pretty text of a free value.
std::string to_json(const Value& v, Layout layout);

}  // namespace jsonrec
