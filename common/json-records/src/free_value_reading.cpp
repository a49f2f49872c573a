// Reading free values: arrays, objects in held member order, and skipped values.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "json_records/parser.hpp"
#include "key_order.hpp"
#include "number_reading.hpp"

namespace jsonrec {

namespace {

// Elements an array gathers on the shared stack before it takes a vector of its own.
constexpr std::size_t kGatheredPerLevel = 32;

}  // namespace

using detail::is_digit;
using detail::Number;

bool Parser::read_value(Value& out) {
  skip_white_space();
  const int c = peek();
  switch (c) {
    case -1:
      return fail_at_end("EOF while parsing a value");
    case 'n':
      out.data.emplace<std::nullptr_t>();
      return parse_ident("null");
    case 't':
      out.data.emplace<bool>(true);
      return parse_ident("true");
    case 'f':
      out.data.emplace<bool>(false);
      return parse_ident("false");
    case '"':
      return parse_string(out.data.emplace<std::string>());
    case '[':
      return read_array_value(out);
    case '{':
      return read_object_value(out);
    default:
      break;
  }
  if (c == '-' || is_digit(c)) {
    Number n;
    if (!parse_number(n)) return false;
    switch (n.kind) {
      case Number::Kind::unsigned_integer:
        out.data.emplace<std::uint64_t>(n.u);
        break;
      case Number::Kind::signed_integer:
        out.data.emplace<std::int64_t>(n.i);
        break;
      case Number::Kind::floating:
        out.data.emplace<double>(n.f);
        break;
    }
    return true;
  }
  return fail_at_char("expected value");
}

// The first elements and members of each array and object are gathered on stacks shared by every
// level and moved into a container of the exact size at the closing bracket: one allocation for
// a small one. A long one moves to a vector of its own and grows there, so the stacks stay small.
bool Parser::read_array_value(Value& out) {
  if (!begin_list()) return false;
  const std::size_t base = element_stack_.size();
  const auto gathered = [&] { return element_stack_.begin() + static_cast<std::ptrdiff_t>(base); };
  Array long_form;
  bool is_long = false;
  bool more = false;
  while (next_element(more) && more) {
    if (is_long) {
      long_form.emplace_back();
      if (!read_value(long_form.back())) return false;
      continue;
    }
    Value element;  // not read in place: nested values grow the stack under it
    if (!read_value(element)) return false;
    element_stack_.push_back(std::move(element));
    if (element_stack_.size() - base == kGatheredPerLevel) {
      is_long = true;
      long_form.reserve(4 * kGatheredPerLevel);
      long_form.assign(std::make_move_iterator(gathered()),
                       std::make_move_iterator(element_stack_.end()));
      element_stack_.erase(gathered(), element_stack_.end());
    }
  }
  if (failed_ || !end_list()) return false;
  if (is_long) {
    out.data.emplace<Array>(std::move(long_form));
    return true;
  }
  out.data.emplace<Array>(std::make_move_iterator(gathered()),
                          std::make_move_iterator(element_stack_.end()));
  element_stack_.erase(gathered(), element_stack_.end());
  return true;
}

bool Parser::read_object_value(Value& out) {
  if (!enter()) return false;
  const std::size_t base = member_stack_.size();
  const auto gathered = [&] { return member_stack_.begin() + static_cast<std::ptrdiff_t>(base); };
  Object long_form;
  bool is_long = false;
  bool ascending = true;  // every key so far above the one before: already in held order
  bool more = false;
  for (bool first = true; next_member(first, more) && more; first = false) {
    std::string key;
    if (!parse_string(key) || !expect_colon()) return false;
    const std::string* last_key = is_long                       ? &long_form.back().first
                                  : member_stack_.size() > base ? &member_stack_.back().first
                                                                : nullptr;
    if (ascending && last_key != nullptr && !(*last_key < key)) ascending = false;
    if (is_long) {
      long_form.emplace_back(std::move(key), Value());
      if (!read_value(long_form.back().second)) return false;
      continue;
    }
    Value member;  // not read in place: nested objects grow the stack under it
    if (!read_value(member)) return false;
    member_stack_.emplace_back(std::move(key), std::move(member));
    if (member_stack_.size() - base == kGatheredPerLevel) {
      is_long = true;
      long_form.reserve(4 * kGatheredPerLevel);
      long_form.assign(std::make_move_iterator(gathered()),
                       std::make_move_iterator(member_stack_.end()));
      member_stack_.erase(gathered(), member_stack_.end());
    }
  }
  if (failed_) return false;
  ++pos_;
  leave();
  if (is_long) {
    Object& members = out.data.emplace<Object>(std::move(long_form));
    if (!ascending) sort_members(members);
    return true;
  }
  const auto count = static_cast<std::size_t>(member_stack_.end() - gathered());
  if (ascending) {
    out.data.emplace<Object>(std::make_move_iterator(gathered()),
                             std::make_move_iterator(member_stack_.end()));
  } else {
    out.data.emplace<Object>(detail::take_in_key_order(&*gathered(), count));
  }
  member_stack_.erase(gathered(), member_stack_.end());
  return true;
}

bool Parser::next_member(bool first, bool& more) {
  more = false;
  skip_white_space();
  int c = peek();
  if (!first && c == ',') {
    ++pos_;
    skip_white_space();
    c = peek();
    if (c == '}') return fail_at_char("trailing comma");
    if (c < 0) return fail_at_end("EOF while parsing a value");
  } else if (c == '}') {
    return true;
  } else if (c < 0) {
    return fail_at_end("EOF while parsing an object");
  } else if (!first) {
    return fail_at_char("expected `,` or `}`");
  }
  if (c != '"') return fail_at_char("key must be a string");
  more = true;
  return true;
}

bool Parser::expect_colon() {
  skip_white_space();
  if (peek() < 0) return fail_at_end("EOF while parsing an object");
  if (peek() != ':') return fail_at_char("expected `:`");
  ++pos_;
  return true;
}

// An explicit stack instead of recursion: a skipped value has no nesting limit, and a deep one
// must not exhaust the call stack.
bool Parser::skip_value() {
  std::vector<char> open;  // the opening bracket of every container entered
  for (;;) {
    skip_white_space();
    const int c = peek();
    bool first = false;  // no element or member read yet in the innermost container
    switch (c) {
      case -1:
        return fail_at_end("EOF while parsing a value");
      case 'n':
        if (!parse_ident("null")) return false;
        break;
      case 't':
        if (!parse_ident("true")) return false;
        break;
      case 'f':
        if (!parse_ident("false")) return false;
        break;
      case '"':
        if (!skip_string()) return false;
        break;
      case '[':
      case '{':
        ++pos_;
        open.push_back(static_cast<char>(c));
        first = true;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return fail_at_char("expected value");
        Number n;
        if (!parse_number(n)) return false;
      }
    }
    // Close every container that ends here, up to the next value that is due.
    for (;;) {
      if (open.empty()) return true;
      bool more = false;
      if (open.back() == '[') {
        if (!next_list_item(first, more)) return false;
      } else if (!next_member(first, more) || (more && (!skip_string() || !expect_colon()))) {
        return false;
      }
      if (more) break;
      ++pos_;
      open.pop_back();
      first = false;
    }
  }
}

}  // namespace jsonrec
