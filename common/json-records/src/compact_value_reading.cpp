// Reading a free value straight into its compact written text: the checks, messages and nesting
// budget of reading it into a tree, without the tree. Most of a value's text is already in its
// written form, so the text is copied in runs and only white space and the strings, numbers and
// objects that the writer would write otherwise break a run.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "json_records/parser.hpp"
#include "json_records/writer.hpp"
#include "member_order.hpp"
#include "number_reading.hpp"
#include "scan.hpp"

namespace jsonrec {

namespace {

// From this many bytes of text left, a value's text gets room for all of them at once: a large
// value then never moves while it grows (the unused room is address space, backed only as it is
// written), which keeps the peak memory of a large payload near its own size.
constexpr std::size_t kRoomForTheRestFrom = std::size_t{1} << 20;

}  // namespace

using detail::is_digit;
using detail::Number;

bool Parser::read_compact_value(std::string& out) {
  skip_white_space();
  const std::size_t rest = text_.size() - std::min(pos_, text_.size());
  const bool room_for_rest = rest >= kRoomForTheRestFrom && out.capacity() - out.size() < rest;
  if (room_for_rest) out.reserve(out.size() + rest);
  compact_ = &out;
  copied_until_ = pos_;
  const bool read = compact_value();
  if (read) copy_to_compact(pos_);
  compact_ = nullptr;
  if (!read) return false;
  // Room left far beyond the value, when it was a small one early in a large text, is given back.
  if (room_for_rest && out.capacity() - out.size() > out.size()) out.shrink_to_fit();
  return true;
}

bool Parser::compact_value() {
  skip_white_space();
  const int c = peek();
  switch (c) {
    case -1:
      return fail_at_end("EOF while parsing a value");
    case 'n':
      return parse_ident("null");
    case 't':
      return parse_ident("true");
    case 'f':
      return parse_ident("false");
    case '"': {
      WrittenPlace place;
      return compact_string(place);
    }
    case '[':
      return compact_array();
    case '{':
      return compact_object();
    default:
      break;
  }
  if (c != '-' && !is_digit(c)) return fail_at_char("expected value");
  return compact_number();
}

bool Parser::compact_string(WrittenPlace& place) {
  // A plain ASCII string with nothing to escape is written as it was read.
  const char* const data = text_.data();
  const char* const end = data + text_.size();
  const char* const run = data + pos_ + 1;
  const char* const special = detail::find_string_special(run, end);
  if (special != end && *special == '"' && detail::is_ascii(run, special)) {
    place = {false, pos_, static_cast<std::size_t>(special - run), true};
    pos_ = static_cast<std::size_t>(special - data) + 1;
    return true;
  }
  copy_to_compact(pos_);
  const std::size_t offset = compact_->size();
  if (!parse_string(*compact_, StringForm::written)) return false;
  copied_until_ = pos_;
  const std::size_t length = compact_->size() - offset - 2;
  place = {true, offset, length,
           std::memchr(compact_->data() + offset + 1, '\\', length) == nullptr};
  return true;
}

int Parser::compare_keys(const WrittenPlace& a, const WrittenPlace& b) const {
  if (!a.plain || !b.plain) return detail::compare_written_keys(written_at(a), written_at(b));
  // Keys are mostly short and differ early: a library call costs more than the bytes compared.
  const char* x = written_at(a) + 1;
  const char* y = written_at(b) + 1;
  const std::size_t shared = std::min(a.length, b.length);
  std::size_t i = 0;
  while (i < shared && x[i] == y[i]) ++i;
  if (i < shared)
    return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[i]) ? -1 : 1;
  return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

bool Parser::compact_number() {
  // Most numbers are kept as they were written: their syntax alone says so, without their value.
  const char* const data = text_.data();
  if (const char* const kept = detail::skip_kept_number(data + pos_, data + text_.size())) {
    pos_ = static_cast<std::size_t>(kept - data);
    return true;
  }
  const std::size_t start = pos_;
  Number n;
  if (!parse_number(n)) return false;
  // An integer held as one is written as it was read: digits, '-' and nothing else.
  if (n.kind != Number::Kind::floating) return true;
  if (detail::is_written_double(text_.substr(start, pos_ - start))) return true;
  char digits[kMaxDoubleChars];
  const char* const digits_end = write_double(digits, n.f);  // reading gives no infinity or NaN
  const auto length = static_cast<std::size_t>(digits_end - digits);
  if (length == pos_ - start && std::memcmp(digits, text_.data() + start, length) == 0) return true;
  copy_to_compact(start);
  compact_->append(digits, length);
  copied_until_ = pos_;
  return true;
}

bool Parser::compact_array() {
  if (!enter()) return false;
  for (bool first = true;; first = false) {
    if (first || !comma_then_value()) {
      bool more = false;
      if (!next_list_item(first, more)) return false;
      if (!more) break;
    }
    if (!compact_value()) return false;
  }
  ++pos_;
  leave();
  return true;
}

// Only an object whose keys do not already ascend is put in order, when it closes. Keys are
// compared in their written form, so no key is kept aside.
bool Parser::compact_object() {
  const std::size_t start = compact_offset(pos_);
  if (!enter()) return false;
  WrittenPlace previous_key;
  std::size_t members = 0;
  bool ascending = true;
  for (bool first = true;; first = false) {
    if (first || !comma_then_key()) {
      bool more = false;
      if (!next_member(first, more)) return false;
      if (!more) break;
    }
    WrittenPlace key;
    if (!compact_string(key)) return false;
    if (pos_ < text_.size() && text_[pos_] == ':') {
      ++pos_;  // the usual colon right after its key
    } else if (!expect_colon()) {
      return false;
    }
    if (ascending && members > 0 && compare_keys(previous_key, key) >= 0) {
      ascending = false;
    }
    previous_key = key;
    ++members;
    if (!compact_value()) return false;
  }
  ++pos_;
  leave();
  if (!ascending) {
    copy_to_compact(pos_);
    detail::put_members_in_order(*compact_, start, members);
  }
  return true;
}

}  // namespace jsonrec
