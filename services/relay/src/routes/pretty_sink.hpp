// Two sinks for text in the relay's pretty layout: one counts its bytes, the other writes them.
// A reply described once over a sink is sized exactly by the first, then written by the second
// into a buffer of that size.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace relay {

// The bytes a string takes as a JSON string with the system's escapes (those of
// jsonrec::append_quoted): the quotation marks, the text and the extra bytes of its escapes.
std::size_t quoted_bytes(std::string_view text);

// The number of decimal digits of `n`.
std::size_t decimal_digits(std::uint64_t n);

// Output into a buffer of fixed size that is never written past its end: a write that does not
// fit is dropped and marks the output overflowed. Small writes of a known size compile to a few
// moves, which is what lets a reply of many short pieces be written at memory speed.
class BoundedOutput {
 public:
  BoundedOutput(char* first, char* last) : next_(first), end_(last) {}

  void append(const char* data, std::size_t size) {
    if (size > room()) return overflow();
    std::memcpy(next_, data, size);
    next_ += size;
  }
  void append(std::size_t count, char c) {
    if (count > room()) return overflow();
    std::memset(next_, c, count);
    next_ += count;
  }
  void push_back(char c) {
    if (room() == 0) return overflow();
    *next_++ = c;
  }

  // True when every write fitted and together they filled the buffer.
  bool filled_exactly() const { return !overflowed_ && next_ == end_; }

 private:
  std::size_t room() const { return static_cast<std::size_t>(end_ - next_); }
  void overflow() { overflowed_ = true; }

  char* next_;
  char* end_;
  bool overflowed_ = false;
};

// Writes `text` as a JSON string with the system's escapes.
void append_quoted(BoundedOutput& out, std::string_view text);

struct PrettyByteCount {
  std::size_t bytes = 0;

  void raw(std::string_view text) { bytes += text.size(); }
  void quoted(std::string_view text) { bytes += quoted_bytes(text); }
  void decimal(std::uint64_t n) { bytes += decimal_digits(n); }
  // A line break and the indent of a line `depth` levels deep.
  void line(std::size_t depth) { bytes += 1 + 2 * depth; }
};

struct PrettyWrite {
  BoundedOutput& out;

  void raw(std::string_view text) { out.append(text.data(), text.size()); }
  void quoted(std::string_view text) { append_quoted(out, text); }
  void decimal(std::uint64_t n) {
    char digits[20];
    out.append(digits, static_cast<std::size_t>(
                           std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
  }
  void line(std::size_t depth) {
    out.push_back('\n');
    out.append(2 * depth, ' ');
  }
};

}  // namespace relay
