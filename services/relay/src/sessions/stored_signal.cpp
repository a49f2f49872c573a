// A signal as the store keeps it: its texts and the compact JSON text of its payload packed into
// one allocation.
#include "sessions/stored_signal.hpp"

#include <cstddef>
#include <cstring>

#include "sessions/compact_json_layout.hpp"

namespace relay {

namespace {

// The packed block: for each of from, to, kind, created_at and payload, its length as a
// little-endian base-128 number, then its bytes. The length of `to` is stored plus one, zero
// meaning none.

std::size_t length_bytes(std::uint64_t length) {
  // Counts the 7-bit groups needed: 127 takes 1 byte, 128 takes 2, and 300 takes 2.
  std::size_t bytes = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++bytes;
  }
  return bytes;
}

// Writes the low 7 bits first and sets the high bit on every byte but the last. Example: 300 is
// written as 0xAC 0x02.
char* put_length(char* out, std::uint64_t length) {
  while (length >= 0x80) {
    *out++ = static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  *out++ = static_cast<char>(length);
  return out;
}

// Reads bytes until one below 0x80 and leaves `in` just past it. It reads only blocks written by
// pack, where every length ends with such a byte.
std::uint64_t take_length(const char*& in) {
  std::uint64_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return length;
  }
}

char* put_text(char* out, std::string_view text) {
  out = put_length(out, text.size());
  // An empty view's data may be null, so the copy is skipped rather than passing null to memcpy.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

std::string_view take_text(const char*& in) {
  const auto length = static_cast<std::size_t>(take_length(in));
  const std::string_view text(in, length);
  in += length;
  return text;
}

// This must give exactly the bytes pack writes, since the block is allocated to this size. `to` is
// counted as size plus one, so an empty `to` takes length byte 1 and no `to` takes 0.
std::size_t packed_bytes_of(const StoredSignal::Texts& texts) {
  std::size_t bytes = 0;
  for (const std::string_view text :
       {texts.from_participant_id, texts.kind, texts.created_at, texts.payload_json}) {
    bytes += length_bytes(text.size()) + text.size();
  }
  const std::size_t to_size = texts.to_participant_id ? texts.to_participant_id->size() : 0;
  return bytes + length_bytes(texts.to_participant_id ? to_size + 1 : 0) + to_size;
}

std::unique_ptr<char[]> pack(const StoredSignal::Texts& texts) {
  // The bytes are left uninitialised; pack writes every one of them below.
  auto packed = std::make_unique_for_overwrite<char[]>(packed_bytes_of(texts));
  char* out = put_text(packed.get(), texts.from_participant_id);
  // The field order here (from, to, kind, created_at, payload) must match the order texts() reads
  // them in.
  if (texts.to_participant_id) {
    out = put_length(out, texts.to_participant_id->size() + 1);
    std::memcpy(out, texts.to_participant_id->data(), texts.to_participant_id->size());
    out += texts.to_participant_id->size();
  } else {
    out = put_length(out, 0);
  }
  out = put_text(out, texts.kind);
  out = put_text(out, texts.created_at);
  put_text(out, texts.payload_json);
  return packed;
}

}  // namespace

// Measures the pretty size once by writing the packed signal out in full. packed_ and sequence_
// are set before the body runs, so write_stored_signal can read them.
StoredSignal::StoredSignal(std::uint64_t sequence, const Texts& texts)
    : packed_(pack(texts)), sequence_(sequence) {
  std::string pretty;
  jsonrec::Writer writer(pretty, jsonrec::Layout::pretty);
  write_stored_signal(writer, *this);
  pretty_size_ = measure_pretty_text(pretty);
}

// Repacks from the other signal's texts rather than copying its block, and takes its pretty size
// as it is instead of measuring again.
StoredSignal::StoredSignal(const StoredSignal& other)
    : packed_(pack(other.texts())), sequence_(other.sequence_), pretty_size_(other.pretty_size_) {}

StoredSignal& StoredSignal::operator=(const StoredSignal& other) {
  // Builds a full copy first, then move-assigns it, so a copy that throws leaves this signal
  // unchanged.
  if (this != &other) *this = StoredSignal(other);
  return *this;
}

// The views point into packed_, so they end when this signal is destroyed or assigned to.
StoredSignal::Texts StoredSignal::texts() const {
  Texts texts;
  const char* in = packed_.get();
  texts.from_participant_id = take_text(in);
  // A stored 0 means no `to`; any other value is the length plus one.
  if (const std::uint64_t to_length = take_length(in); to_length > 0) {
    texts.to_participant_id = std::string_view(in, static_cast<std::size_t>(to_length - 1));
    in += to_length - 1;
  }
  texts.kind = take_text(in);
  texts.created_at = take_text(in);
  texts.payload_json = take_text(in);
  return texts;
}

// The keys are written in RelaySignal's record order. The payload goes through write_compact_json
// from its stored compact text, so it can follow the writer's layout.
void write_stored_signal(jsonrec::Writer& writer, const StoredSignal& signal) {
  const StoredSignal::Texts texts = signal.texts();
  writer.begin_object();
  writer.key("signal_id");
  writer.string(signal.signal_id());
  writer.key("sequence");
  writer.u64(signal.sequence());
  writer.key("from_participant_id");
  writer.string(texts.from_participant_id);
  writer.key("to_participant_id");
  if (texts.to_participant_id) {
    writer.string(*texts.to_participant_id);
  } else {
    writer.null();
  }
  writer.key("kind");
  writer.string(texts.kind);
  writer.key("payload");
  write_compact_json(writer, texts.payload_json);
  writer.key("created_at");
  writer.string(texts.created_at);
  writer.end_object();
}

}  // namespace relay
