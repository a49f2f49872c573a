// Reading the typed values of one subcommand's matches back into its options record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/command_line_parser.hpp"

namespace console {

// Takes fields out of one subcommand's matches by identifier. A field that is missing, or of
// another type, yields an empty value and records the first such field's error, so a reader
// can fill a whole record in declared order and look at `error` once.
struct MatchReader {
  const SubcommandMatches& matches;
  std::optional<std::string> error;  // "the following required argument was not provided: {id}"

  // The value of `id` when it is there as a T; otherwise nothing, and no error.
  template <typename T>
  [[nodiscard]] std::optional<T> optional(std::string_view id) const {
    const auto found = matches.values.find(id);
    if (found == matches.values.end()) return std::nullopt;
    const T* value = std::get_if<T>(&found->second);
    if (value == nullptr) return std::nullopt;
    return *value;
  }

  // The value of `id` as a T; when it is not there, T{} and the error noted (the first only).
  template <typename T>
  [[nodiscard]] T required(std::string_view id) {
    std::optional<T> value = optional<T>(id);
    if (!value) note_missing(id);
    return value ? *std::move(value) : T{};
  }

  // Records the error for `id` unless an earlier field's is already recorded.
  void note_missing(std::string_view id);
};

}  // namespace console
