// A signal as the store keeps it: its texts and the compact JSON text of its payload packed into
// one allocation, since a full store holds hundreds of thousands of them and the relay only ever
// writes a payload back out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <json_records/writer.hpp>

#include "sessions/pretty_size.hpp"

namespace relay {

class StoredSignal {
 public:
  // A stored signal's texts: views into it, valid while it lives and is not assigned to.
  struct Texts {
    std::string_view from_participant_id;
    std::optional<std::string_view> to_participant_id;  // none: every participant
    std::string_view kind;
    std::string_view payload_json;  // one value in jsonrec's compact layout
    std::string_view created_at;
  };

  // Packs a copy of `texts`. REQUIRES: texts.payload_json is one value as jsonrec writes it in
  // the compact layout.
  StoredSignal(std::uint64_t sequence, const Texts& texts);
  StoredSignal(const StoredSignal& other);
  StoredSignal& operator=(const StoredSignal& other);
  StoredSignal(StoredSignal&&) noexcept = default;
  StoredSignal& operator=(StoredSignal&&) noexcept = default;
  ~StoredSignal() = default;

  // A moved-from signal may only be destroyed or assigned to.
  std::uint64_t sequence() const { return sequence_; }
  // "signal-{sequence}": the id follows from the sequence, so it is not kept.
  std::string signal_id() const { return "signal-" + std::to_string(sequence_); }
  Texts texts() const;

  // The size of the signal's RelaySignal text in the pretty layout, taken when it was packed, so
  // that a reply holding many signals can be sized before it is written.
  PrettySize pretty_size() const { return pretty_size_; }

 private:
  std::unique_ptr<char[]> packed_;
  std::uint64_t sequence_ = 0;
  PrettySize pretty_size_;
};

// Appends `signal` as a RelaySignal record: the same keys, order and bytes as the record writer
// gives for the signal it was packed from.
void write_stored_signal(jsonrec::Writer& writer, const StoredSignal& signal);

}  // namespace relay
