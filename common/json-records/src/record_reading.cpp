// Reading records (object and array form) and lists of declared kinds.
#include <cstdint>

#include "json_records/parser.hpp"

namespace jsonrec {

bool Parser::begin_list() {
  skip_white_space();
  if (peek() != '[') return mismatch("a sequence");
  // A false from enter() is passed on. list_first_ gets one flag per open list, so each nested
  // list knows whether its next element is the first.
  if (!enter()) return false;
  list_first_.push_back(true);
  return true;
}

bool Parser::next_element(bool& more) {
  // The top flag is cleared before the call, so only the first call after begin_list takes the
  // first-element path.
  const bool first = list_first_.back();
  list_first_.back() = false;
  return next_list_item(first, more);
}

bool Parser::next_list_item(bool first, bool& more) {
  more = false;
  skip_white_space();
  int c = peek();
  // No comma is expected before the first element. ']' gives an empty list; anything else is left
  // to the element's reader, which rejects a leading comma.
  if (first) {
    if (c < 0) return fail_at_end("EOF while parsing a list");
    more = c != ']';
    return true;
  }
  if (c == ']') return true;
  if (c < 0) return fail_at_end("EOF while parsing a list");
  if (c != ',') return fail_at_char("expected `,` or `]`");
  // After a comma a value must follow: "[1,]" fails as trailing comma at the ']'.
  ++pos_;
  skip_white_space();
  c = peek();
  if (c == ']') return fail_at_char("trailing comma");
  if (c < 0) return fail_at_end("EOF while parsing a value");
  more = true;
  return true;
}

bool Parser::end_list() {
  // Precondition: next_element returned true with more false, which happens only with pos_ on the
  // ']'.
  ++pos_;  // next_element stopped at the ']'
  leave();
  list_first_.pop_back();
  return true;
}

bool Parser::read_record(const RecordShape& shape, const void* context, void* record,
                         FieldReader read) {
  skip_white_space();
  switch (peek()) {
    case -1:
      return fail_at_end("EOF while parsing a value");
    case '{':
      return read_object_record(shape, context, record, read);
    case '[':
      return read_array_record(shape, context, record, read);
    default:
      return mismatch(shape.type_text);
  }
}

bool Parser::read_object_record(const RecordShape& shape, const void* context, void* record,
                                FieldReader read) {
  if (!enter()) return false;
  std::uint64_t seen = 0;  // records declare at most 64 fields
  bool more = false;
  // next_member ends the loop both on failure and on the closing brace, so failed_ is checked
  // before the brace is consumed.
  for (bool first = true; next_member(first, more) && more; first = false) {
    key_.clear();
    if (!parse_string(key_)) return false;
    std::size_t index = 0;
    while (index < shape.keys.size() && shape.keys[index] != key_) ++index;
    const bool declared = index < shape.keys.size();
    // A declared key seen a second time fails, with the point after the white space that follows
    // the key.
    if (declared && (seen >> index & 1)) {
      skip_white_space();
      return fail("duplicate field `" + key_ + "`", pos_);
    }
    if (!expect_colon()) return false;
    if (!declared) {
      if (!skip_value()) return false;
      continue;
    }
    seen |= std::uint64_t{1} << index;
    if (!read(*this, context, record, index)) return false;
  }
  if (failed_) return false;
  ++pos_;
  leave();
  // Required fields are checked after the closing brace, and the first missing one in declaration
  // order is reported. With keys a and b, only b optional, {"b":1} gives missing field `a`.
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    if (!(seen >> i & 1) && !shape.optional[i]) {
      return fail("missing field `" + shape.keys[i] + "`", pos_);
    }
  }
  return true;
}

bool Parser::read_array_record(const RecordShape& shape, const void* context, void* record,
                               FieldReader read) {
  if (!enter()) return false;
  list_first_.push_back(true);
  // Exactly one element is read per field, in declaration order.
  for (std::size_t index = 0; index < shape.keys.size(); ++index) {
    bool more = false;
    if (!next_element(more)) return false;
    // With too few elements, end_list consumes the ']' and the count read so far is reported, so
    // three fields and [1,2] give invalid length 2.
    if (!more) {
      end_list();
      return fail("invalid length " + std::to_string(index) + ", expected " + shape.array_form_text,
                  pos_);
    }
    if (!read(*this, context, record, index)) return false;
  }
  // The flag is popped here because end_array_record reads the close itself rather than through
  // next_element.
  list_first_.pop_back();
  return end_array_record();
}

// After the last field's value: only the closing bracket may come.
bool Parser::end_array_record() {
  skip_white_space();
  const int c = peek();
  if (c == ']') {
    ++pos_;
    leave();
    return true;
  }
  if (c < 0) return fail_at_end("EOF while parsing a list");
  // An extra element fails: with two fields, [1,2,3] gives trailing characters at the 3, and
  // [1,2,] gives trailing comma.
  if (c != ',') return fail_at_char("trailing characters");
  ++pos_;
  skip_white_space();
  if (peek() == ']') return fail_at_char("trailing comma");
  if (peek() < 0) return fail_at_end("trailing characters");
  return fail_at_char("trailing characters");
}

}  // namespace jsonrec
