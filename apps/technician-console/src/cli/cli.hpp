// The parsed command line: one record per subcommand, holding its option values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace console {

// Each record below has a defaulted ==, so two parsed records compare equal only when every field
// matches, optional fields included.
struct Overview {
  std::string api;
  std::string seller_id;
  bool operator==(const Overview&) const = default;
};

struct Sessions {
  std::string relay;
  bool operator==(const Sessions&) const = default;
};

struct Join {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string role;
  std::string token;
  bool operator==(const Join&) const = default;
};

struct Leave {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string role;
  std::string token;
  bool operator==(const Leave&) const = default;
};

struct RequestTransfer {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string role;
  std::string token;
  std::string file_name;
  std::string direction;
  // Zero until set, so a record built without a parse still holds a defined byte count.
  std::uint64_t size_bytes = 0;
  bool operator==(const RequestTransfer&) const = default;
};

// Unlike the records below, the target here is optional, and a nullopt target compares unequal to
// one holding an empty string.
struct SendSignal {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string kind;
  std::string payload;
  std::optional<std::string> to_participant_id;  // absent: addressed to nobody
  std::string token;
  bool operator==(const SendSignal&) const = default;
};

struct PollSignals {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  // Zero until set; a plain integer, while save_dir keeps its absence as nullopt.
  std::uint64_t after = 0;
  std::optional<std::filesystem::path> save_dir;  // absent: the default frame folder
  bool operator==(const PollSignals&) const = default;
};

// This record and the four input records after it always carry a target participant, as a plain
// string rather than an optional.
struct RequestFrame {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string token;
  bool operator==(const RequestFrame&) const = default;
};

struct MouseMove {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  // Signed 32-bit, so negative coordinates can be held.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string token;
  bool operator==(const MouseMove&) const = default;
};

struct MouseClick {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string button;
  std::string token;
  bool operator==(const MouseClick&) const = default;
};

struct KeyText {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string text;
  std::string token;
  bool operator==(const KeyText&) const = default;
};

struct KeyPress {
  std::string relay;
  std::string session_id;
  std::string participant_id;
  std::string to_participant_id;
  std::string key;
  std::string token;
  bool operator==(const KeyPress&) const = default;
};

// The chosen subcommand; the alternatives follow the order of the subcommands.
using CliCommand =
    std::variant<Overview, Sessions, Join, Leave, RequestTransfer, SendSignal, PollSignals,
                 RequestFrame, MouseMove, MouseClick, KeyText, KeyPress>;

// One run's command line; it owns all its texts.
struct Cli {
  // A default-constructed Cli holds a default Overview, the first alternative of CliCommand.
  CliCommand command;
  // Equal only when both hold the same alternative and all of that record's fields are equal.
  bool operator==(const Cli&) const = default;
};

}  // namespace console
