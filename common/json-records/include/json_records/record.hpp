// Declaring a record once: its name and its fields in order, from which reading (object and
// array form, every message), the expectation texts and writing all follow.
//
//   struct JoinSessionRequest { std::string participant_id, role, token; };
//   const jsonrec::RecordSpec<JoinSessionRequest>& record_spec(const JoinSessionRequest*) {
//     static const auto spec = jsonrec::make_record<JoinSessionRequest>("JoinSessionRequest",
//         jsonrec::field("participant_id", &JoinSessionRequest::participant_id), ...);
//     return spec;
//   }
//
// The kind of a field follows from its member type: std::string (string),
// std::optional<std::string> (string or null, optional), std::uint64_t (u64), std::int32_t
// (i32), bool (boolean), std::vector<T> (list of T), jsonrec::Value,
// std::shared_ptr<const jsonrec::Value> or jsonrec::CompactJson (any JSON value), or a type
// with its own record_spec (nested record). record_spec is found by argument-dependent lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json_records/compact_json.hpp"
#include "json_records/parser.hpp"
#include "json_records/read_error.hpp"
#include "json_records/value.hpp"
#include "json_records/writer.hpp"

namespace jsonrec {

template <class R>
struct FieldSpec {
  std::string key;
  bool optional = false;
  std::function<bool(Parser&, R&)> read;
  std::function<void(Writer&, const R&)> write;
};

template <class R>
struct RecordSpec {
  RecordShape shape;
  std::vector<FieldSpec<R>> fields;
};

template <class T>
concept Record = requires {
  record_spec(static_cast<const T*>(nullptr));
};

// Field kinds: reading.
inline bool read_field_value(Parser& p, std::string& out) { return p.read_string(out); }
inline bool read_field_value(Parser& p, std::optional<std::string>& out) {
  return p.read_optional_string(out);
}
inline bool read_field_value(Parser& p, std::uint64_t& out) { return p.read_u64(out); }
inline bool read_field_value(Parser& p, std::int32_t& out) { return p.read_i32(out); }
inline bool read_field_value(Parser& p, bool& out) { return p.read_bool(out); }
inline bool read_field_value(Parser& p, Value& out) { return p.read_value(out); }
inline bool read_field_value(Parser& p, CompactJson& out) {
  out.text.clear();
  return p.read_compact_value(out.text);
}
// A free value shared, immutable, between holders (a stored payload and the replies copied from
// it); written as null when empty.
inline bool read_field_value(Parser& p, std::shared_ptr<const Value>& out) {
  auto value = std::make_shared<Value>();
  if (!p.read_value(*value)) return false;
  out = std::move(value);
  return true;
}

template <Record R>
bool read_field_value(Parser& p, R& out);

template <class T>
bool read_field_value(Parser& p, std::vector<T>& out) {
  if (!p.begin_list()) return false;
  bool more = false;
  while (p.next_element(more) && more) {
    out.emplace_back();
    if (!read_field_value(p, out.back())) return false;
  }
  return !p.failed() && p.end_list();
}

template <Record R>
bool read_field_value(Parser& p, R& out) {
  const RecordSpec<R>& spec = record_spec(static_cast<const R*>(nullptr));
  FieldReader read = [](Parser& parser, const void* context, void* record, std::size_t index) {
    const auto& fields = static_cast<const RecordSpec<R>*>(context)->fields;
    return fields[index].read(parser, *static_cast<R*>(record));
  };
  return p.read_record(spec.shape, &spec, &out, read);
}

// Field kinds: writing.
inline void write_field_value(Writer& w, const std::string& v) { w.string(v); }
inline void write_field_value(Writer& w, const std::optional<std::string>& v) {
  if (v) {
    w.string(*v);
  } else {
    w.null();
  }
}
inline void write_field_value(Writer& w, std::uint64_t v) { w.u64(v); }
inline void write_field_value(Writer& w, std::int32_t v) { w.i64(v); }
inline void write_field_value(Writer& w, bool v) { w.boolean(v); }
inline void write_field_value(Writer& w, const Value& v) { w.value(v); }
inline void write_field_value(Writer& w, const CompactJson& v) { w.compact_value(v.text); }
inline void write_field_value(Writer& w, const std::shared_ptr<const Value>& v) {
  if (v) {
    w.value(*v);
  } else {
    w.null();
  }
}

template <Record R>
void write_field_value(Writer& w, const R& record);

template <class T>
void write_field_value(Writer& w, const std::vector<T>& list) {
  w.begin_array();
  for (const T& element : list) write_field_value(w, element);
  w.end_array();
}

template <Record R>
void write_field_value(Writer& w, const R& record) {
  const RecordSpec<R>& spec = record_spec(static_cast<const R*>(nullptr));
  w.begin_object();
  for (const FieldSpec<R>& f : spec.fields) {
    w.key(f.key);
    f.write(w, record);
  }
  w.end_object();
}

// Declaration helpers.
template <class R, class M>
FieldSpec<R> field(std::string key, M R::*member) {
  FieldSpec<R> spec;
  spec.key = std::move(key);
  spec.optional = std::is_same_v<M, std::optional<std::string>>;
  spec.read = [member](Parser& p, R& r) { return read_field_value(p, r.*member); };
  spec.write = [member](Writer& w, const R& r) { write_field_value(w, r.*member); };
  return spec;
}

template <class R, class... Fields>
RecordSpec<R> make_record(std::string_view name, Fields&&... fields) {
  RecordSpec<R> spec;
  (spec.fields.push_back(std::forward<Fields>(fields)), ...);
  static_assert(sizeof...(Fields) <= 64, "a record declares at most 64 fields");
  spec.shape.type_text = "struct " + std::string(name);
  const std::size_t count = spec.fields.size();
  spec.shape.array_form_text = spec.shape.type_text + " with " + std::to_string(count) +
                               (count == 1 ? " element" : " elements");
  for (const FieldSpec<R>& f : spec.fields) {
    spec.shape.keys.push_back(f.key);
    spec.shape.optional.push_back(f.optional);
  }
  return spec;
}

// Reads a whole text as one T (a record, a list, a free value or a single field kind): the value,
// then only white space. Works on bytes: strings that are not UTF-8 fail.
template <class T>
ReadResult<T> read_json(std::string_view text) {
  Parser parser(text);
  T out{};
  if (!read_field_value(parser, out) || !parser.finish()) {
    return tl::unexpected(parser.error());
  }
  return out;
}

// Appends the JSON text of a record, list or free value.
template <class T>
void write_json(std::string& out, const T& value, Layout layout) {
  Writer w(out, layout);
  write_field_value(w, value);
}

template <class T>
std::string to_json_text(const T& value, Layout layout) {
  std::string out;
  write_json(out, value, layout);
  return out;
}

}  // namespace jsonrec
