// The free JSON value: what a field of the kind "any JSON value" holds (signal payloads).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace jsonrec {

struct Value;

using Array = std::vector<Value>;
// Members sorted by the bytes of their keys, each key once. Readers and `make_object` keep this
// invariant; code that builds an Object by hand must keep it too.
using Object = std::vector<std::pair<std::string, Value>>;

struct Value {
  // Integers from 0 to 2^64-1 written without fraction or exponent are held as uint64_t, negative
  // ones down to -2^63 as int64_t; every other number as the nearest double.
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      data;

  Value() : data(nullptr) {}
  Value(std::nullptr_t) : data(nullptr) {}
  Value(bool b) : data(b) {}
  Value(std::uint64_t n) : data(n) {}
  Value(std::int64_t n) : data(n) {}
  Value(double d) : data(d) {}
  Value(std::string s) : data(std::move(s)) {}
  Value(const char* s) : data(std::string(s)) {}
  Value(Array a) : data(std::move(a)) {}
  Value(Object o) : data(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
  const std::string* as_string() const { return std::get_if<std::string>(&data); }
  const Array* as_array() const { return std::get_if<Array>(&data); }
  const Object* as_object() const { return std::get_if<Object>(&data); }

  // The member of an object under `key`, or nullptr when this is no object or has no such key.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value&, const Value&) = default;
};

// Sorts members by key bytes; of a repeated key the last one is kept.
Object make_object(std::vector<std::pair<std::string, Value>> members);

// The same, in place.
void sort_members(Object& members);

}  // namespace jsonrec
